#include "ui/texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vt {

TTexts::TTexts(QObject* parent) : QObject(parent) {}

TTexts::~TTexts() {
  if (qtTranslator_) QCoreApplication::removeTranslator(qtTranslator_);
}

void TTexts::Register(QObject* owner, std::function<void(TLanguage)> setTexts) {
  if (!owner || !setTexts) return;
  setTexts(language_);
  // Entries of windows that are gone are dropped on the next registration or switch.
  std::erase_if(entries_, [](const TEntry& e) { return e.owner.isNull(); });
  entries_.push_back({owner, std::move(setTexts)});
}

bool TTexts::SetLanguage(int language) {
  if (language != 0 && language != 1) return false;
  SetLanguage(language == 0 ? TLanguage::Japanese : TLanguage::English);
  return true;
}

void TTexts::SetLanguage(TLanguage language) {
  language_ = language;
  LoadQtTranslation();
  std::erase_if(entries_, [](const TEntry& e) { return e.owner.isNull(); });
  // A window's function may create another window, which registers: walk a copy.
  const std::vector<TEntry> entries = entries_;
  for (const TEntry& e : entries)
    if (!e.owner.isNull()) e.setTexts(language_);
}

void TTexts::LoadQtTranslation() {
  if (qtTranslator_) {
    QCoreApplication::removeTranslator(qtTranslator_);
    delete qtTranslator_;
    qtTranslator_ = nullptr;
  }
  if (language_ != TLanguage::Japanese) return;
  auto* translator = new QTranslator(this);
  // Missing translations leave Qt's dialogs in English; our own texts do not depend on it.
  if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    qtTranslator_ = translator;
  } else {
    delete translator;
  }
}

}  // namespace vt
