// The commands that run from a script without a screen: printing a form
// (--print) and writing a preview page as a PNG file (--preview).
#pragma once

#include <string>

#include "editor/command_line.h"

// Prints the form of `line` with its print choices; asks nothing. Returns
// the exit status (0 printed, 1 failure with a message on standard error).
int RunPrintCommand(const CommandLine& line);
// Fills the form of `line` once for each record of its data file and
// delivers the one job to the port's target or --output (a PDF for --printer
// pdf); asks nothing. A bad record prints nothing. The summary goes to
// standard error; returns the exit status (0 printed, 1 failure).
int RunFillCommand(const CommandLine& line);
// Prints the header row of the data files the form of `line` takes (its
// field names in fill-out order), or with `line.describe` a line for each
// field; returns the exit status.
int RunFieldsCommand(const CommandLine& line);
// Reads the filled PDFs of `line.inputs` into a CSV data file for the form
// of `line`, written to `line.print.output` or standard output.
int RunCollectCommand(const CommandLine& line);
// Writes preview page `line.page` of the form of `line` as the PNG file
// `line.png`; returns the exit status.
int RunPreviewCommand(const CommandLine& line);

// --printer-codes: writes CB-Ptr.Xfg in the settings directory from the
// text file `line.printerCodes`, or for "-" writes the current file as text
// to standard output. Returns the exit status (0 done, 1 failure with a
// message on standard error naming the file and the line).
int RunPrinterCodesCommand(const CommandLine& line);

// Loads the form file or text file `argument` as the open form without a
// screen; false with `error` set when it is missing, refused or cut short.
bool LoadFormForScript(const std::string& argument, std::string& error);

// Hands one complete print job to `target`: "-" standard output,
// "|command" the input of `/bin/sh -c command`, a device path (tested for
// ready first, never created), or a file path (written whole under a
// temporary name, then renamed, so no half job is left). False with `error`
// set when the target is not ready, cannot be opened or written, or the
// command fails.
bool DeliverPrintJob(const std::string& target, const std::string& bytes, std::string& error);
// The checks of DeliverPrintJob before a job is made: `path` is the target
// to open (a file path spelled as it is on disk). False with `error` set.
bool CheckPrintTarget(const std::string& target, std::string& path, std::string& error);
