// The loader of the renderer module and the program's side of its
// functions: each call goes through the module's table, loaded with dlopen
// on first use from beside the program or its libexec/cobalt-k directory;
// and the same for the fillable-PDF module.
#include "print/render_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace {

// What the loader knows of a module: its handle once loaded, why it
// failed, and whether it was tried.
struct ModuleState {
  const void* table = nullptr;
  bool tried = false;
  std::string error;
};

// The directory a test set for the modules ("" when none).
std::string& TestDir() {
  static std::string dir;
  return dir;
}

ModuleState& RenderState() {
  static ModuleState state;
  return state;
}

ModuleState& PdfFormState() {
  static ModuleState state;
  return state;
}

// The directory of the running program, from /proc/self/exe; "" when unknown.
std::string ProgramDir() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  const std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Where a module is: in the test's directory, beside the program (the build
// tree), else in the program's libexec/cobalt-k directory (an installed
// program).
std::string ModulePath(const char* name) {
  if (!TestDir().empty()) return TestDir() + "/" + name;
  const std::string dir = ProgramDir();
  const std::string beside = dir + "/" + name;
  if (::access(beside.c_str(), F_OK) == 0) return beside;
  return dir + "/../libexec/cobalt-k/" + name;
}

// Loads a module once and keeps its entry's table in the state, which is
// checked to be a `Table` of this program's version; nullptr with the
// state's error.
template <typename Table>
const Table* Load(ModuleState& st, const char* name, const char* entryName) {
  if (st.tried) return static_cast<const Table*>(st.table);
  st.tried = true;
  const std::string path = ModulePath(name);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Short enough for the bottom line with its "Press any key.".
    st.error = "The PDF and picture renderer is missing: reinstall cobalt-k";
    return nullptr;
  }
  using Entry = const void* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, entryName));
  const auto* table = entry ? static_cast<const Table*>(entry()) : nullptr;
  if (!table || table->version != kRenderModuleVersion || table->size != sizeof(Table)) {
    ::dlclose(handle);
    st.error = "The PDF and picture renderer is of another version: reinstall cobalt-k";
    return nullptr;
  }
  st.table = table;  // the module stays loaded for the rest of the run
  st.error.clear();
  return table;
}

// The render table, or nullptr with `error` set to the loader's message.
const RenderFunctions* Module(std::string& error) {
  const RenderFunctions* table = RenderModule();
  if (!table) error = RenderModuleError();
  return table;
}

// The fillable-PDF table, or nullptr with `error` set to the loader's message.
const PdfFormFunctions* FormModule(std::string& error) {
  ModuleState& st = PdfFormState();
  const auto* table = Load<PdfFormFunctions>(st, kPdfFormModuleName, kPdfFormModuleEntry);
  if (!table) error = st.error;
  return table;
}

}  // namespace

const RenderFunctions* RenderModule() {
  return Load<RenderFunctions>(RenderState(), kRenderModuleName, kRenderModuleEntry);
}

const std::string& RenderModuleError() { return RenderState().error; }

void SetRenderModulePathForTest(const std::string& path) {
  TestDir() = path.empty() ? std::string() : path.substr(0, path.rfind('/'));
  RenderState() = ModuleState{};
  PdfFormState() = ModuleState{};
}

// ---- the functions of the module's headers, through the table ----

bool PclPages(std::string_view pcl, const PageOptions& options, std::vector<PageDrawing>& pages,
              std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->pclPages(pcl, options, pages, error);
}

bool RenderPclToPdf(std::string_view pcl, const PageOptions& options, std::string& pdfBytes,
                    std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->renderPclToPdf(pcl, options, pdfBytes, error);
}

bool RenderPagesToPdf(const std::vector<PageDrawing>& pages, const PageOptions& options,
                      std::string& pdfBytes, std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->renderPagesToPdf(pages, options, pdfBytes, error);
}

bool RenderPclToPng(std::string_view pcl, const PageOptions& options,
                    std::vector<std::string>& pngFiles, std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->renderPclToPng(pcl, options, pngFiles, error);
}

bool RenderPagesToPng(const std::vector<PageDrawing>& pages, const PageOptions& options,
                      std::vector<std::string>& pngFiles, std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->renderPagesToPng(pages, options, pngFiles, error);
}

bool DrawPageRgb(const PageDrawing& page, double dpi, RgbImage& image, std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->drawPageRgb(page, dpi, image, error);
}

bool DrawPageRgbFit(const PageDrawing& page, int maxWidth, int maxHeight, RgbImage& image,
                    std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->drawPageRgbFit(page, maxWidth, maxHeight, image, error);
}

// Without the module the name is the path itself (nothing is drawn then).
std::string PngPageFileName(const std::string& path, int index, int count) {
  const RenderFunctions* m = RenderModule();
  return m ? m->pngPageFileName(path, index, count) : path;
}

bool StartPdfStream(PdfStream& pdf, const PageOptions& options, std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->startPdfStream(pdf, options, error);
}

bool AddPdfPages(PdfStream& pdf, const std::vector<PageDrawing>& pages, std::string& error) {
  const RenderFunctions* m = Module(error);
  return m && m->addPdfPages(pdf, pages, error);
}

bool FinishPdfStream(PdfStream& pdf, std::string& error) {
  const RenderFunctions* m = RenderModule();
  if (m) return m->finishPdfStream(pdf, error);
  pdf.state.reset();
  return true;
}

std::string TerminalPictureBytes(const std::vector<uint8_t>& rgba, int w, int h, GraphicsMode mode,
                                 int canvasCols, int canvasRows, int cellWidth, int cellHeight,
                                 PictureSymbolSet symbols, bool twoTone) {
  const RenderFunctions* m = RenderModule();
  return m ? m->terminalPictureBytes(rgba, w, h, mode, canvasCols, canvasRows, cellWidth, cellHeight,
                                     symbols, twoTone)
           : std::string();
}

bool PictureOctantsAvailable() {
  const RenderFunctions* m = RenderModule();
  return m && m->pictureOctantsAvailable();
}

bool WritePalettePng(std::FILE* file, int width, int height, const uint8_t* pixels,
                     const std::array<uint32_t, 16>& palette) {
  const RenderFunctions* m = RenderModule();
  return m && m->writePalettePng(file, width, height, pixels, palette);
}

bool AddPdfFormFields(const std::string& flatPdf, const PdfFormFields& form, std::string& pdf,
                      std::string& error) {
  const PdfFormFunctions* m = FormModule(error);
  return m && m->addPdfFormFields(flatPdf, form, pdf, error);
}

bool ReadPdfFormValues(const std::string& path, PdfFormIdentity& identity,
                       std::vector<std::pair<std::string, std::string>>& values,
                       std::string& error) {
  const PdfFormFunctions* m = FormModule(error);
  return m && m->readPdfFormValues(path, identity, values, error);
}

#if defined(__SANITIZE_ADDRESS__)
#define COBALT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COBALT_LEAK_CHECKED 1
#endif
#endif
#ifdef COBALT_LEAK_CHECKED
// The leak checker's default suppressions: fontconfig (in the renderer
// module) loses a few bytes once while parsing its configuration files,
// which no caller can free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The leak checker's default options: the suppressions it used are not
// listed on standard error, which script commands keep for their messages.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
