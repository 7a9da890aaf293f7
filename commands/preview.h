// The graphics preview of the whole form: a page of form rows at a time,
// drawn with 8 x 8 character bitmaps into an in-memory picture, which the
// terminal shows and which can be written as a PNG file; F3 switches to the
// printed page and back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/text_preview.h"
#include "print/pdf_page.h"

// An indexed-colour picture: one PC colour number (0..15) a pixel.
struct PreviewPicture {
  int width = 640, height = 350;
  bool twoColour = false;  // 640 x 200: 0 is black, every other number white
  std::vector<uint8_t> pixels;
  // The colour of a pixel; 0 outside the picture.
  uint8_t At(int x, int y) const;
};

// The settings a preview starts from, by display type.
struct PreviewSettings {
  int pageSize = 41;       // form rows per page (P)
  int startPageSize = 41;  // P0, at most the form's rows
  int colPitch = 7, rowPitch = 8;
  int topMargin = 10;
  int drawColour = 15, backColour = 8;
  bool textShadow = true;
  int width = 640, height = 350;
  int textRowHeight = 14;  // pixel rows of one text row of the graphics screen
};

// Drawing state of a preview: settings, picture, glyphs, position and effects.
struct PreviewState {
  PreviewSettings set;
  PreviewPicture picture;
  std::vector<uint8_t> font;  // 256 glyphs of 8 bytes, bit 7 leftmost
  int first = 1, row = 1, y = 10, x = 1;
  bool bold = false, underline = false, italic = false;
  bool shadow = false, text = false;
  int pagesShown = 0;  // how often a finished page was shown
  // The printed page (F3): the laser kind's pages of the form, made when
  // first asked for, the sheet shown and whether it is showing.
  bool printedMade = false;
  std::vector<PageDrawing> printedPages;
  std::string printedError;  // why there are no pages
  int printedSheet = 0;
  int printedShown = 0;  // how often the printed page was shown
  bool showingPrinted = false;
  // In terminals without graphics the printed page fills the screen's
  // width: the first text row shown, how many the page takes, how many fit.
  int printedTop = 0, printedRows = 0, printedVisible = 0;
  // The preview drawn as text (see text_preview.h): the first form column
  // shown and the form rows on the page shown last.
  bool asText = false;
  int leftCol = 1;
  int textRows = 0;
};

// The settings for display type `adapter` and a form of `formRows` rows.
PreviewSettings PreviewSettingsFor(int adapter, int formRows);
// A fresh state for display type `adapter` and the open form.
PreviewState NewPreviewState(int adapter);
// Clears the drawing area, prints the key line and switches the effects off.
void StartPreviewPage(PreviewState& st);
// Draws the character `code` at the state's (x, y) with its effects.
void DrawPreviewChar(PreviewState& st, int code);
// Draws form row `row` at the state's y by the cell rules.
void DrawPreviewRow(PreviewState& st, int row);
// Keeps first, row, the pitches and the page size within their limits.
void ApplyPreviewLimits(PreviewState& st);
// Keeps the pitches within 4..10 and the page size within P0..`formRows`.
void LimitPreviewSettings(PreviewSettings& s, int formRows);
// F1 (compress) and F2 (expand): the pitches and the page size as the key
// changes them, within their limits; other keys change nothing.
void ApplyCompressKey(PreviewSettings& s, int key, int formRows);
// Draws the rows of a page that starts at form row `first` into the
// picture, as the graphics preview shows that page.
void DrawPicturePage(PreviewState& st, int first);
// Steps back for Esc, a right click, F1, F2 or PgUp and applies the key;
// false when the key leaves the preview.
bool StepBackPreview(PreviewState& st, int key);

// The name the picture is written under: the form's name without its
// extension (NONAME for a new form) and "-preview.png".
std::string PreviewPngName();
// Writes the picture as an indexed-colour PNG file (through a temporary file
// renamed over `path`); false when it cannot be written.
bool WritePreviewPng(const PreviewPicture& picture, const std::string& path);

// The name a printed page's picture is written under: the form's name
// without its extension (NONAME for a new form) and "-page.png", numbered
// when the form prints on several sheets.
std::string PrintedPagePngName(int sheet, int sheets);

// The state of the last preview, as it was when the preview was left.
const PreviewState& LastPreview();

// The drawing and paging loop over the open form: `poll` gives the key
// pressed while a row is drawn (0 for none), `wait` the key that follows a
// finished page (`last` for the page that ends the form).
void RunPreviewLoop(PreviewState& st, const std::function<int()>& poll,
                    const std::function<int(PreviewState&, bool last)>& wait);
// Draws and pages the form until the user leaves; the picture stays shown.
void GraphicsPreview();
// Draws page `page` (from 1) of the open form into `st` for display type
// `adapter`, as the preview shows it when a key is pressed at each finished
// page, without a screen or keys. False when the form has fewer pages;
// `pages` is then how many it has.
bool PreviewPage(int adapter, int page, PreviewState& st, int& pages);
// Whether the text preview shows two rows of lines on one screen line: F1
// has brought the rows closer than they start.
bool TextCompressed(const PreviewSettings& s);
// Shows and pages the open form as text until the user leaves: Esc or a
// right click leave, F1 and F2 compress and expand, PgUp goes back a page,
// any other key forward (and from the last page out); F3 shows the printed
// page, F10 writes the page's picture, Left and Right move sideways.
void TextPreview();
// How this terminal shows the preview: COBALT_PREVIEW, else the PREVIEW
// line of the screen settings file, else text where the terminal has no
// graphics protocol.
PreviewKind ChosenPreviewKind();
// The preview command: the preview as the terminal shows it best, then the
// text screen is repainted in full at the next flush.
void PrintPreview();
