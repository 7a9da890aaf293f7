// HP Roman-8: code page 437 text characters to Roman-8 codes, and Roman-8
// codes to the characters a printer prints for them.
#include "print/roman8.h"

namespace {

// Roman-8 codes of code page 437 characters 128..175.
constexpr uint8_t kUpper[48] = {
    0xB4, 0xCF, 0xC5, 0xC0, 0xCC, 0xC8, 0xD4, 0xB5,  // Ç ü é â ä à å ç
    0xC1, 0xCD, 0xC9, 0xDD, 0xD1, 0xD9, 0xD8, 0xD0,  // ê ë è ï î ì Ä Å
    0xDC, 0xD7, 0xD3, 0xC2, 0xCE, 0xCA, 0xC3, 0xCB,  // É æ Æ ô ö ò û ù
    0xEF, 0xDA, 0xDB, 0xBF, 0xBB, 0xBC, 'P',  0xBE,  // ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0xC4, 0xD5, 0xC6, 0xC7, 0xB7, 0xB6, 0xF9, 0xFA,  // á í ó ú ñ Ñ ª º
    0xB9, '-',  '-',  0xF8, 0xF7, 0xB8, 0xFB, 0xFD,  // ¿ ⌐ ¬ ½ ¼ ¡ « »
};

// The characters Roman-8 codes 161..254 print.
constexpr char32_t kPrinted[94] = {
    U'À', U'Â', U'È', U'Ê', U'Ë', U'Î', U'Ï', U'´', U'ˋ', U'ˆ', U'¨', U'˜', U'Ù', U'Û', U'₤',
    U'¯', U'Ý', U'ý', U'°', U'Ç', U'ç', U'Ñ', U'ñ', U'¡', U'¿', U'¤', U'£', U'¥', U'§', U'ƒ',
    U'¢', U'â', U'ê', U'ô', U'û', U'á', U'é', U'ó', U'ú', U'à', U'è', U'ò', U'ù', U'ä', U'ë',
    U'ö', U'ü', U'Å', U'î', U'Ø', U'Æ', U'å', U'í', U'ø', U'æ', U'Ä', U'ì', U'Ö', U'Ü', U'É',
    U'ï', U'ß', U'Ô', U'Á', U'Ã', U'ã', U'Ð', U'ð', U'Í', U'Ì', U'Ó', U'Ò', U'Õ', U'õ', U'Š',
    U'š', U'Ú', U'Ÿ', U'ÿ', U'Þ', U'þ', U'·', U'µ', U'¶', U'¾', U'—', U'¼', U'½', U'ª', U'º',
    U'«', U'■', U'»', U'±',
};

}  // namespace

// Table look-up for the letters and signs; the few signs above the line
// characters (° ∙ ■) have Roman-8 codes of their own.
uint8_t Cp437ToRoman8(uint8_t code) {
  if (code >= 32 && code <= 126) return code;
  if (code >= 128 && code <= 175) return kUpper[code - 128];
  if (code == 248) return 0xB3;  // °
  if (code == 249) return 0xF2;  // ∙ prints as the middle dot
  if (code == 254) return 0xFC;  // ■
  return 0;
}

// ASCII below 127, the table from 161 on.
char32_t Roman8ToUnicode(uint8_t code) {
  if (code >= 32 && code <= 126) return code;
  if (code >= 161 && code <= 254) return kPrinted[code - 161];
  return 0;
}
