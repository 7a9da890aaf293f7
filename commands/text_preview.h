// The preview in text, for terminals without a graphics protocol: each form
// cell as its character with bold, underline and italic as the terminal's
// own attributes, a page of form rows at a time, and when compressed two
// rows of lines and shades on one screen line.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/terminal_backend.h"
#include "model/form.h"

// The legend of every preview page and the column it starts at.
constexpr std::string_view kPreviewKeyLine =
    " <F1> = Compress    <F2> = Expand    <PgUp>    <Esc> ";
constexpr int kPreviewKeyLineColumn = 15;

// How the preview shows the form: as a picture (the terminal's graphics, or
// a picture nobody sees on the in-memory console) or as text.
enum class PreviewKind { Graphics, Text };

// The kind for a terminal whose picture mode is `mode`: text where it can
// only show pictures as block characters. `environment` (COBALT_PREVIEW)
// and then `setting` (the preview setting) override it with "text" or
// "graphics"; other values leave the choice to the terminal.
PreviewKind ChoosePreviewKind(GraphicsMode mode, std::string_view environment,
                              std::string_view setting);

// The densest character set in which the terminal can show a picture:
// ASCII shapes, half blocks, braille dots (2 x 4 a cell), sextants (2 x 3)
// or octants (2 x 4).
enum class PictureSymbols { Ascii, HalfBlocks, Braille, Sextants, Octants };
// The set for a terminal: `term` (TERM, the terminfo entry), whether its
// character set is UTF-8, `vteVersion` (VTE_VERSION, 0 when not set) and
// `termProgram` (TERM_PROGRAM); `octants` says whether the picture library
// has the octant set. Terminals that draw the legacy-computing blocks
// themselves get sextants or octants, other UTF-8 terminals braille (which
// common monospace fonts carry), the Linux console half blocks.
PictureSymbols DensestSymbolsFor(std::string_view term, bool utf8, int vteVersion,
                                 std::string_view termProgram, bool octants);

// One form cell as the text preview shows it: a code page 437 character and
// its text effects (kEffect* bits).
struct TextCell {
  uint8_t ch = ' ';
  uint8_t effects = 0;
  bool operator==(const TextCell&) const = default;
};

// The effect switches the cell rules carry from cell to cell and row to
// row; a page starts with all of them off.
struct TextEffects {
  bool bold = false, underline = false, italic = false;
  bool text = false;  // the last drawn character was text (not a line character)
};

// The first `cols` cells of a grid row by the cell rules: the effect
// switches and printer-control markers show nothing, control codes show as
// the centred dot, bold needs text, underline runs under text and blanks.
std::vector<TextCell> TextPreviewRow(const GridRow& row, int cols, TextEffects& effects);

// Whether the first `cols` cells of a row hold nothing but blanks, line,
// shade and block characters and markers that show nothing.
bool LineOnlyRow(const GridRow& row, int cols);

// The character that shows a line row's cell `top` above the next row's
// cell `bottom` in one screen cell (both as TextPreviewRow gives them).
uint8_t PackedGlyph(uint8_t top, uint8_t bottom);

// One page of form rows laid out on screen lines.
struct TextPage {
  int first = 1;  // the first form row
  int rows = 0;   // form rows on the page
  std::vector<std::vector<TextCell>> lines;  // each `cols` cells wide
};

// The page of the open form that starts at row `first`: at most `pageSize`
// form rows on at most `lines` screen lines, one row a line, or with
// `compressed` two line rows without effects on one line where they follow
// each other.
TextPage LayoutTextPage(int first, int pageSize, int lines, bool compressed);
// The first row of the page before the one that starts at `first`: the
// earliest row from which a page reaches up to first - 1.
int PreviousTextPageStart(int first, int pageSize, int lines, bool compressed);

// Where the page is drawn on a screen of `screenRows` lines: the legend on
// the first line, the form rows below it, the keys on the last line.
constexpr int kTextPageTop = 2;
int TextPageLines(int screenRows);
// Colours: the form rows, the bars of the first and last line, the legend.
constexpr int kTextPaperColour = 0x07, kTextBarColour = 0x70, kTextLegendColour = 0x0F;

// Draws the page on the screen model, form columns from `leftCol` on, with
// `notice` on the last line.
void DrawTextPage(const TextPage& page, int leftCol, std::string_view notice);
