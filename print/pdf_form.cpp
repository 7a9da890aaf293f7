// Fillable PDF fields added with qpdf and read back with it.
#define POINTERHOLDER_TRANSITION 4
#include "print/pdf_form.h"

#include <qpdf/JSON.hh>  // complete before the headers that hold JSON values
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace {

// The catalog's entry that carries the identity (tools that fill forms keep
// the catalog; some drop the document information), and its keys.
constexpr const char* kIdentityKey = "/CobaltKForm";
// The form's name and the layout's fingerprint, kept as text strings under the identity entry.
// AddPdfFormFields writes both keys and ReadPdfFormValues looks them up, so with a changed
// spelling the PDFs made before would read back without an identity.
constexpr const char* kFormKey = "/Form";
constexpr const char* kLayoutKey = "/Layout";
// Field flags of a text field.
constexpr int kReadOnly = 1 << 0, kDoNotSpellCheck = 1 << 22, kDoNotScroll = 1 << 23;

// A JavaScript action whose script is a stream.
QPDFObjectHandle JavaScriptAction(QPDF& pdf, const std::string& script) {
  QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
  action.replaceKey("/S", QPDFObjectHandle::newName("/JavaScript"));
  // A PDF stream has to be an indirect object, so the action holds a reference to it.
  action.replaceKey("/JS", pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, script)));
  return action;
}

// The widget of one field: a text field and its annotation in one object.
QPDFObjectHandle FieldWidget(QPDF& pdf, const PdfTextField& f, QPDFObjectHandle page,
                             double fontSize) {
  QPDFObjectHandle w = QPDFObjectHandle::newDictionary();
  w.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  w.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
  w.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
  w.replaceKey("/T", QPDFObjectHandle::newUnicodeString(f.name));
  w.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                            f.left, f.bottom, f.right, f.top)));
  w.replaceKey("/F", QPDFObjectHandle::newInteger(4));  // printed
  w.replaceKey("/P", page);
  w.replaceKey("/MaxLen", QPDFObjectHandle::newInteger(f.maxLength));
  w.replaceKey("/Q", QPDFObjectHandle::newInteger(f.rightAligned ? 2 : 0));
  // The font name must be the key under which DefaultResources lists Courier. The size is cut to a
  // whole number: 12 gives "/Cour 12 Tf 0 g", and 10.5 gives size 10.
  w.replaceKey("/DA", QPDFObjectHandle::newString("/Cour " + std::to_string(static_cast<int>(fontSize)) +
                                                  " Tf 0 g"));
  int flags = kDoNotSpellCheck | kDoNotScroll;
  if (f.readOnly) flags |= kReadOnly;
  w.replaceKey("/Ff", QPDFObjectHandle::newInteger(flags));
  w.replaceKey("/V", QPDFObjectHandle::newUnicodeString(f.value));
  QPDFObjectHandle mk = QPDFObjectHandle::newDictionary();
  w.replaceKey("/MK", mk);
  // A field without scripts gets no /AA at all; /K runs on a keystroke, /C when the value is
  // recalculated.
  if (!f.keystrokeScript.empty() || !f.calculateScript.empty()) {
    QPDFObjectHandle aa = QPDFObjectHandle::newDictionary();
    if (!f.keystrokeScript.empty()) aa.replaceKey("/K", JavaScriptAction(pdf, f.keystrokeScript));
    if (!f.calculateScript.empty()) aa.replaceKey("/C", JavaScriptAction(pdf, f.calculateScript));
    w.replaceKey("/AA", aa);
  }
  // Indirect, because the page's /Annots, the form's /Fields and, for a calculated field, /CO must
  // refer to this one object.
  return pdf.makeIndirectObject(w);
}

// The default resources of the form: Courier as /Cour.
QPDFObjectHandle DefaultResources() {
  QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
  font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
  font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Courier"));
  font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/Cour", font);
  QPDFObjectHandle dr = QPDFObjectHandle::newDictionary();
  dr.replaceKey("/Font", fonts);
  return dr;
}

}  // namespace

// Works in memory: the widgets go onto their pages, then the form dictionary, the document script
// and the identity into the catalog, then the appearances are made, which needs the finished form,
// and last the file is written. Exceptions from qpdf end here as false with a text in `error`.
// `out` is assigned after the writing has succeeded, so an earlier failure leaves it as it was.
bool AddPdfFormFields(const std::string& flatPdf, const PdfFormFields& form, std::string& out,
                      std::string& error) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf reads from this buffer without copying it, so `flatPdf` must stay unchanged while `pdf`
    // lives. The file name serves messages alone.
    pdf.processMemoryFile("page.pdf", flatPdf.data(), flatPdf.size());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();

    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
    // Kept in the order of form.fields, because calculationOrder holds indexes into that list.
    std::vector<QPDFObjectHandle> widgets;
    for (const PdfTextField& f : form.fields) {
      // Pages count from 0: with two pages, 0 and 1 pass, while -1 or 2 ends the whole job, since
      // a widget needs a page to sit on.
      if (f.page < 0 || static_cast<size_t>(f.page) >= pages.size()) {
        error = "field " + f.name + " lies on no page";
        return false;
      }
      QPDFObjectHandle page = pages[f.page].getObjectHandle();
      QPDFObjectHandle widget = FieldWidget(pdf, f, page, form.fontSize);
      // Annotations the page already has are kept. Handles share the object they refer to, so the
      // append below changes the page's own array.
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray()) {
        annots = QPDFObjectHandle::newArray();
        page.replaceKey("/Annots", annots);
      }
      annots.appendItem(widget);
      fields.appendItem(widget);
      widgets.push_back(widget);
    }
    QPDFObjectHandle acroForm = QPDFObjectHandle::newDictionary();
    acroForm.replaceKey("/Fields", fields);
    acroForm.replaceKey("/DR", DefaultResources());
    acroForm.replaceKey("/DA", QPDFObjectHandle::newString("/Cour 12 Tf 0 g"));
    // Must be set before generateAppearancesIfNeeded, which does nothing without it and clears it
    // once the appearances are made.
    acroForm.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    if (!form.calculationOrder.empty()) {
      QPDFObjectHandle order = QPDFObjectHandle::newArray();
      // at() throws on an index past the last field, and the handler below turns that into false
      // with an error.
      for (size_t i : form.calculationOrder) order.appendItem(widgets.at(i));
      acroForm.replaceKey("/CO", order);
    }
    QPDFObjectHandle root = pdf.getRoot();
    root.replaceKey("/AcroForm", pdf.makeIndirectObject(acroForm));
    if (!form.documentScript.empty()) {
      QPDFObjectHandle names = QPDFObjectHandle::newArray();
      // A name tree lists names and values in turn: this name, then its action. Readers run these
      // scripts when the document opens, so the functions exist before a field's script calls
      // them.
      names.appendItem(QPDFObjectHandle::newString("CobaltKCalculation"));
      names.appendItem(pdf.makeIndirectObject(JavaScriptAction(pdf, form.documentScript)));
      QPDFObjectHandle js = QPDFObjectHandle::newDictionary();
      js.replaceKey("/Names", names);
      QPDFObjectHandle tree = root.getKey("/Names");
      if (!tree.isDictionary()) {
        tree = QPDFObjectHandle::newDictionary();
        root.replaceKey("/Names", tree);
      }
      tree.replaceKey("/JavaScript", js);
    }
    QPDFObjectHandle identity = QPDFObjectHandle::newDictionary();
    identity.replaceKey(kFormKey, QPDFObjectHandle::newUnicodeString(form.identity.formName));
    identity.replaceKey(kLayoutKey, QPDFObjectHandle::newUnicodeString(form.identity.fingerprint));
    root.replaceKey(kIdentityKey, identity);

    // Appearance streams for readers that do not make their own.
    QPDFAcroFormDocumentHelper(pdf).generateAppearancesIfNeeded();

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(false);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    out.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    return true;
  } catch (const std::exception& e) {
    error = std::string("the PDF form could not be made: ") + e.what();
    return false;
  }
}

// Both results are emptied first, so nothing from an earlier file remains. If qpdf throws partway
// through the fields, those read so far stay in `values`; the return value decides whether they
// count.
bool ReadPdfFormValues(const std::string& path, PdfFormIdentity& identity,
                       std::vector<std::pair<std::string, std::string>>& values,
                       std::string& error) {
  identity = {};
  values.clear();
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    // A missing entry comes back as a null object, not as an error. A PDF made elsewhere therefore
    // passes with an empty identity, and comparing it is left to the caller.
    QPDFObjectHandle info = pdf.getRoot().getKey(kIdentityKey);
    if (info.isDictionary()) {
      if (info.getKey(kFormKey).isString()) identity.formName = info.getKey(kFormKey).getUTF8Value();
      if (info.getKey(kLayoutKey).isString())
        identity.fingerprint = info.getKey(kLayoutKey).getUTF8Value();
    }
    // The qualified name joins the names of parent fields with dots; the fields added above have
    // no parent, so theirs is the plain name. A value that is not a string reads as empty text.
    for (QPDFFormFieldObjectHelper& field : QPDFAcroFormDocumentHelper(pdf).getFormFields())
      values.emplace_back(field.getFullyQualifiedName(), field.getValueAsString());
    return true;
  } catch (const std::exception& e) {
    // The sentence has no subject, so that a caller can put the file's name in front.
    error = std::string("is not a PDF file that can be read (") + e.what() + ")";
    return false;
  }
}
