#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "document/ui_text.h"

class QTranslator;

namespace vt {

// The interface language and the one place every window registers how it sets its
// texts. A window registers once, at creation; its function runs at once in the current
// language and again on every switch, for as long as the window lives. So a switch
// reaches every window that exists, without a restart, and no window can be left out.
class TTexts : public QObject {
  Q_OBJECT

 public:
  explicit TTexts(QObject* parent = nullptr);
  ~TTexts() override;

  TLanguage Language() const { return language_; }
  QString Text(const TUiText& text) const { return QString::fromUtf8(text.In(language_)); }

  // Calls setTexts now and after every language switch until owner is destroyed.
  void Register(QObject* owner, std::function<void(TLanguage)> setTexts);
  // 0 Japanese, 1 English; any other value changes nothing and returns false.
  bool SetLanguage(int language);
  void SetLanguage(TLanguage language);

 private:
  struct TEntry {
    QPointer<QObject> owner;
    std::function<void(TLanguage)> setTexts;
  };
  // Qt's own dialogs (file dialogs, standard buttons) follow the language too.
  void LoadQtTranslation();

  TLanguage language_ = TLanguage::Japanese;
  std::vector<TEntry> entries_;
  QTranslator* qtTranslator_ = nullptr;
};

}  // namespace vt
