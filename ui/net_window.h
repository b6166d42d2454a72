#pragma once

#include <cstdint>
#include <memory>

#include <QPointer>
#include <QString>

#include "document/ui_text.h"
#include "net/net_observer.h"
#include "net/net_session.h"
#include "ui/tool_window.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace vt {

class TChatWindow;
class TDrawWindow;
class TLobbyNotifier;
class TVTMain;

// The network window: the three tabs from which a shared drawing is started as host or
// joined as client, and where its paper size, port, member limit and layers are set. It
// owns the program's one session, runs the join procedure on its 250 ms timer, writes
// what happens into the chat window and shows the shared paper in a document window of
// the main window, whose update pass runs the exchange.
class TNetWindow : public TToolWindow, private TNetObserver {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 299;
  static constexpr int kClientHeight = 99;

  // loopbackOnly: sessions listen on and connect to 127.0.0.1 only (tests).
  TNetWindow(TVTMain& main, TChatWindow& chat, QWidget* parent, bool loopbackOnly = false);
  ~TNetWindow() override;

  void SetTexts(TLanguage language);
  void ButtonStandbyClick();
  void ButtonConnectClick();
  // Shows the chat window and this one (the main menu's command).
  void ShowWindows();

  TNetSession& Session() { return *session_; }
  TDrawWindow* SharedWindow() const { return sharedWindow_.data(); }
  // The exchange has work now; when it has none no pass need run until the socket reports.
  bool ExchangePending() const { return session_->ExchangePending(); }
  // Time between two update passes while the exchange has work: the replay interval.
  int PassInterval() const;
  // One pass of the exchange and the repaint of what it replayed. Called by the main
  // window's update pass and by the join timer.
  void RunExchange();
  // The shared document window is closing (by the user, by the end of networking).
  void SharedWindowClosing(TDrawWindow& window);

  // A session the lobby program asks for, with the values it left in its settings key:
  // this window shows, its fields take the values, then hosting starts or the client
  // connects as from the buttons, and the chat window shows. Nothing happens while a
  // session runs or a paper is shared; settings that cannot be used are named in a
  // message and start nothing.
  void LobbyStart();
  // Where the session changes are told to a listening lobby.
  TLobbyNotifier& Lobby() { return *lobby_; }

 private:
  // --- TNetObserver ---
  void ClearLog() override;
  void Log(const std::string& line) override;
  void MembersChanged(const std::vector<std::string>& lines) override;
  void StatusChanged(const std::string& caption) override;
  void ControlsLocked(bool locked) override;
  void SharedPaperOpened(TDrawDocument& document) override;
  void SharedPaperClosing(TDrawDocument& document) override;
  void Inform(const TUiText& text) override;
  std::string AskHistoryFile() override;
  void HistorySaveFailed(const std::string& fileName) override;
  void NotifyLobby(std::int32_t message) override;

  void Timer1Timer();
  void BuildControls();
  void ReadStored();
  void WriteStored();

  TVTMain& main_;
  TChatWindow& chat_;
  bool loopbackOnly_;
  std::unique_ptr<TNetSession> session_;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* editServerUser_ = nullptr;
  QLineEdit* editServerPassword_ = nullptr;
  QPushButton* buttonStandby_ = nullptr;
  QLineEdit* editIP_ = nullptr;
  QLineEdit* editClientUser_ = nullptr;
  QLineEdit* editClientPassword_ = nullptr;
  QPushButton* buttonConnect_ = nullptr;
  QSpinBox* spinEditNetWidth_ = nullptr;
  QSpinBox* spinEditNetHeight_ = nullptr;
  QSpinBox* spinEditPort_ = nullptr;
  QSpinBox* spinEditMaxMember_ = nullptr;
  QSpinBox* spinEditLayer_ = nullptr;
  std::vector<std::pair<QLabel*, const TUiText*>> labels_;
  QTimer* timer1_ = nullptr;
  QPointer<TDrawWindow> sharedWindow_;
  // The session is closing its shared drawing: the window's close is part of it.
  bool closingShared_ = false;
  bool running_ = false;
  TLobbyNotifier* lobby_ = nullptr;
};

}  // namespace vt
