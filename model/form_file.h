// The form file: the bytes of a saved form, loading a form or text file into
// the open form, and the header rewrite after fill-out.
#pragma once

#include <string>
#include <string_view>

#include "model/form.h"
#include "model/text_file.h"

// How the last text file loaded as a form was read (UTF-8 or code page 437
// bytes, characters replaced); empty after a form file.

std::string EncodeRow(std::string_view text);
std::string DecodeRow(std::string_view line);
// The bytes a save of `form` writes (its sequence number validated).
std::string FormFileBytes(const FormData& form);

// Parses the bytes of a form file or a plain text file into `form` (grids,
// sizes, header, formulas); false when the file is shorter than its text
// offset, which leaves the reset, empty form. Any byte sequence is safe. A
// text file that is valid UTF-8 is converted to code page 437, and `note`
// says so (see TextFileAsCp437).
bool LoadFormBytes(FormData& form, const std::string& bytes, TextFileNote& note);
// The header record (48 bytes) of `bytes` with its sequence field replaced by
// `sequence`; empty when `bytes` does not begin with the form-file magic.
std::string RewrittenHeaderRecord(const std::string& bytes, const std::string& sequence);
// `path` + `name` as a file-system path: "\" read as "/", the name matched
// without regard to case against the files of that directory.
std::string FormDiskPath(const std::string& path, const std::string& name);
// The name with `extension` when it has no ".".
std::string WithDefaultExtension(const std::string& name, const std::string& extension);
// Blanks the cells of both grids outside the rows and columns the form covers.
void BlankGridOutsideForm(FormData& form);
// The modification time and size of the file at `diskPath` (links followed);
// not known when it does not exist.
FileStamp StampOf(const std::string& diskPath);
// Remembers the file of `form` as it is on disk now (after a load or save).
void RememberDiskStamp(FormData& form);
// Whether the file of `form` is still the form file it was at the last load
// or save: it exists with the remembered time and size and begins with the
// form-file magic; or, for a name no file was seen under yet, whether there
// is still nothing of that name.
bool DiskFileUnchanged(const FormData& form);
// The file of `form` as a file-system path.
std::string FormFileDiskPath(const FormData& form);
