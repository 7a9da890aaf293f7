"""The answers a terminal gives to the queries full-screen programs send at
start-up, for the pty benchmarks: a terminal that reports synchronized
output (mode 2026, reset), a steady block cursor, 256 colours and VT220
device attributes."""

REPLIES = [
    (b"\x1b[?2026$p", b"\x1b[?2026;2$y"),
    (b"\x1bP$q q\x1b\\", b"\x1bP1$r2 q\x1b\\"),
    (b"\x1bP+q636f6c6f7273\x1b\\", b"\x1bP1+r636f6c6f7273=323536\x1b\\"),
    (b"\x1b[c", b"\x1b[?62;22c"),
    (b"\x1b[0c", b"\x1b[?62;22c"),
]


class Answerer:
    """Finds the queries in a program's output as it comes and gives the
    replies, each query answered once."""

    def __init__(self):
        self.seen = b""

    def replies(self, data):
        """The replies to the queries that `data` completes, in their order."""
        before = len(self.seen)
        self.seen += data
        found = []
        for query, reply in REPLIES:
            at = self.seen.find(query, max(0, before - len(query) + 1))
            while at >= 0:
                found.append((at, reply))
                at = self.seen.find(query, at + 1)
        found.sort()
        return b"".join(reply for _, reply in found)
