/*
 * Builds the network window's three tabs and drives the program's one network session from them.
 * The Standby and Connect buttons copy the fields into host or client parameters and start the
 * session. The session's observer calls come back here: they fill the chat window's log and member
 * list, lock the fields, start or stop the join timer, and open or close the shared document
 * window. Every transport the session makes tells the main window of each arrival, so the main
 * window can choose its update schedule. The main window's update pass and this window's timer
 * both call RunExchange, which repaints only when the shared streams moved. Field values come from
 * the settings store at construction and go back to it at destruction.
 */
#include "ui/net_window.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include "net/lobby_start.h"
#include "net/watched_transport.h"
#include "platform/lobby_notifier.h"
#include "platform/local_host.h"
#include "platform/qt_transport.h"
#include "ui/chat_window.h"
#include "ui/draw_window.h"
#include "ui/main_window.h"

namespace vt {

namespace {

// The session works on UTF-8 std::string. FromUtf8 passes the size explicitly, so the whole byte
// string is converted, not only the part before a null byte.
std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString FromUtf8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The maximum length is set before the text, so an initial text longer than the limit is cut by
// setText.
QLineEdit* TextField(QWidget* parent, const char* name, int maxLength, const QString& text) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  edit->setText(text);
  return edit;
}

// A password field: masked with "*", no input method.
QLineEdit* PasswordField(QWidget* parent, const char* name) {
  QLineEdit* edit = TextField(parent, name, TNetSession::kTextBytes, QString());
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  // With the input method off and these hints, typed characters skip composition and suggestions
  // and go straight into the masked field.
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  return edit;
}

// The range is set before the value, so the value is clamped to the new range and not to the
// default 0..99. For example, 600 set first would become 99.
QSpinBox* NumberField(QWidget* parent, const char* name, int low, int high, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  spin->setValue(value);
  return spin;
}

}  // namespace

TNetWindow::TNetWindow(TVTMain& main, TChatWindow& chat, QWidget* parent, bool loopbackOnly)
    : TToolWindow(main, QStringLiteral("NetWindow"), {}, parent),
      main_(main),
      chat_(chat),
      loopbackOnly_(loopbackOnly) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  TNetEnvironment environment;
  // Each transport the session creates is wrapped so that any arrival or change calls
  // ChooseSchedule. loopbackOnly_ is read when a transport is made; it was initialised before this
  // body.
  environment.MakeTransport = [this]() -> std::unique_ptr<TTransport> {
    // The main window learns of every arrival and change at once, so an idle shared
    // drawing runs no passes of its own.
    return std::make_unique<TWatchedTransport>(std::make_unique<TQtTransport>(loopbackOnly_),
                                               [this] { main_.ChooseSchedule(); });
  };
  // The session uses the main window's clock, so a clock that tests step also drives the session's
  // timing.
  environment.Clock = &main.Clock();
  environment.LocalHost = LocalHost;
  lobby_ = new TLobbyNotifier(TLobbyNotifier::DefaultName(), this);
  // The window observes its own session through its private TNetObserver base, hence the explicit
  // cast.
  session_ = std::make_unique<TNetSession>(std::move(environment), static_cast<TNetObserver&>(*this));
  BuildControls();
  // ReadStored must follow BuildControls: it writes into the fields and relies on their ranges and
  // maximum lengths.
  ReadStored();
  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  // The timer only gets its interval here; ControlsLocked starts it when a session locks the
  // controls and stops it when they unlock.
  timer1_->setInterval(static_cast<int>(TNetSession::kJoinTimerMs));
  connect(timer1_, &QTimer::timeout, this, &TNetWindow::Timer1Timer);
  // Lines typed in the chat window go to the session as UTF-8.
  chat_.SetOnSend([this](const QString& text) { session_->SendChatLine(Utf8(text)); });
  main.Texts().Register(this, [this](TLanguage language) { SetTexts(language); });
  setFixedSize(kClientWidth, kClientHeight);
  // Below the chat window, at its left edge.
  RestorePlace(QPoint(chat.x(), chat.y() + chat.frameGeometry().height() + 10));
}

// The session goes first: its sockets and shared document must not outlive what they
// report to.
TNetWindow::~TNetWindow() {
  // The settings are written while the fields still exist; the child widgets are deleted only
  // after this body, by the base class destructor.
  WriteStored();
  session_.reset();
}

void TNetWindow::BuildControls() {
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl");
  tabs_->setGeometry(0, 0, kClientWidth, kClientHeight);
  // Each label is recorded with its text, so SetTexts can caption it again in either language.
  // Labels start empty.
  const auto label = [this](QWidget* page, const TUiText& text) {
    auto* l = new QLabel(page);
    labels_.emplace_back(l, &text);
    return l;
  };
  // Pages are returned with their grids. Their tab captions stay empty until SetTexts fills them.
  const auto page = [this](const char* name) {
    auto* p = new QWidget(tabs_);
    p->setObjectName(name);
    auto* grid = new QGridLayout(p);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(2);
    return std::pair{p, grid};
  };

  auto [server, serverGrid] = page("TabServer");
  editServerUser_ = TextField(server, "EditServerUser", TNetSession::kTextBytes, QStringLiteral("HOST"));
  editServerPassword_ = PasswordField(server, "EditServerPassword");
  buttonStandby_ = new QPushButton(server);
  buttonStandby_->setObjectName("ButtonStandby");
  connect(buttonStandby_, &QPushButton::clicked, this, &TNetWindow::ButtonStandbyClick);
  serverGrid->addWidget(label(server, txt::NetUserLabel), 0, 0);
  serverGrid->addWidget(editServerUser_, 0, 1);
  serverGrid->addWidget(label(server, txt::NetPasswordLabel), 1, 0);
  serverGrid->addWidget(editServerPassword_, 1, 1);
  // The Standby button spans both rows of column 2, beside the user and password fields.
  serverGrid->addWidget(buttonStandby_, 0, 2, 2, 1);

  auto [client, clientGrid] = page("TabClient");
  editIP_ = TextField(client, "EditIP", 15, QStringLiteral("127.0.0.1"));
  // Digits and dots only; the address is checked as a whole when connecting.
  editIP_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), editIP_));
  editClientUser_ = TextField(client, "EditClientUser", TNetSession::kTextBytes, QStringLiteral("GUEST"));
  editClientPassword_ = PasswordField(client, "EditClientPassword");
  buttonConnect_ = new QPushButton(client);
  buttonConnect_->setObjectName("ButtonConnect");
  connect(buttonConnect_, &QPushButton::clicked, this, &TNetWindow::ButtonConnectClick);
  clientGrid->addWidget(label(client, txt::NetAddressLabel), 0, 0);
  clientGrid->addWidget(editIP_, 0, 1, 1, 2);
  clientGrid->addWidget(label(client, txt::NetUserLabel), 1, 0);
  clientGrid->addWidget(editClientUser_, 1, 1);
  clientGrid->addWidget(label(client, txt::NetPasswordLabel), 2, 0);
  clientGrid->addWidget(editClientPassword_, 2, 1);
  clientGrid->addWidget(buttonConnect_, 1, 2, 2, 1);

  auto [preference, preferenceGrid] = page("TabPreference");
  spinEditNetWidth_ = NumberField(preference, "SpinEditNetWidth", 1, TNetSession::kMaxSide, 600);
  spinEditNetHeight_ = NumberField(preference, "SpinEditNetHeight", 1, TNetSession::kMaxSide, 600);
  // This range keeps the port within what the cast to std::uint16_t in ButtonStandbyClick and
  // ButtonConnectClick can hold.
  spinEditPort_ = NumberField(preference, "SpinEditPort", 0, 65535, 9001);
  spinEditMaxMember_ = NumberField(preference, "SpinEditMaxMember", 2, TDrawDocument::Slots, 3);
  spinEditLayer_ = NumberField(preference, "SpinEditLayer", 1, 4, 2);
  // This label is not recorded in labels_, so its text is the same in both languages.
  auto* size = new QLabel(QStringLiteral("W x H"), preference);
  preferenceGrid->addWidget(size, 0, 0);
  preferenceGrid->addWidget(spinEditNetWidth_, 0, 1);
  preferenceGrid->addWidget(spinEditNetHeight_, 0, 2);
  preferenceGrid->addWidget(label(preference, txt::NetPortLabel), 1, 0);
  preferenceGrid->addWidget(spinEditPort_, 1, 1);
  preferenceGrid->addWidget(label(preference, txt::NetMaxMemberLabel), 2, 0);
  preferenceGrid->addWidget(spinEditMaxMember_, 2, 1);
  preferenceGrid->addWidget(label(preference, txt::NetLayerNumLabel), 2, 2);
  preferenceGrid->addWidget(spinEditLayer_, 2, 3);

  // The tab order gives indices 0 server, 1 client, 2 preference. SetTexts and LobbyStart use
  // these indices.
  tabs_->addTab(server, QString());
  tabs_->addTab(client, QString());
  tabs_->addTab(preference, QString());
}

void TNetWindow::SetTexts(TLanguage language) {
  const auto text = [language](const TUiText& t) { return QString::fromUtf8(t.In(language)); };
  // While a session runs, the title shows the caption from StatusChanged and is left alone.
  // ControlsLocked(false) calls SetTexts to restore the plain caption.
  if (!running_) setWindowTitle(text(txt::NetWindowCaption));
  tabs_->setTabText(0, text(txt::NetServerTab));
  tabs_->setTabText(1, text(txt::NetClientTab));
  tabs_->setTabText(2, text(txt::NetPreferenceTab));
  buttonStandby_->setText(text(txt::NetStandByButton));
  buttonConnect_->setText(text(txt::NetConnectButton));
  for (auto& [l, t] : labels_) l->setText(text(*t));
}

// Each value only if present; a stored value outside a field's range is clamped by the
// field itself.
void TNetWindow::ReadStored() {
  TSettingsStore& s = main_.Settings();
  const auto text = [&s](const char* name, QLineEdit* edit) {
    // A value is read only when it exists, so the fields keep the defaults set in BuildControls
    // otherwise.
    if (s.ValueExists(kSettingsRootKey, name))
      edit->setText(FromUtf8(s.ReadString(kSettingsRootKey, name, "")).left(edit->maxLength()));
  };
  const auto number = [&s](const char* name, QSpinBox* spin) {
    if (s.ValueExists(kSettingsRootKey, name))
      spin->setValue(s.ReadInteger(kSettingsRootKey, name, spin->value()));
  };
  text("NetIP", editIP_);
  // The address field takes digits and dots only, from the store as from the keyboard.
  if (!editIP_->hasAcceptableInput()) editIP_->setText(QStringLiteral("127.0.0.1"));
  text("NetClientUser", editClientUser_);
  text("NetServerUser", editServerUser_);
  // The passwords, port, member limit and layers are neither read nor written, so they start at
  // their built-in values on every run.
  number("NetWidth", spinEditNetWidth_);
  number("NetHeight", spinEditNetHeight_);
}

void TNetWindow::WriteStored() {
  TSettingsStore& s = main_.Settings();
  s.WriteString(kSettingsRootKey, "NetIP", Utf8(editIP_->text()));
  s.WriteString(kSettingsRootKey, "NetClientUser", Utf8(editClientUser_->text()));
  s.WriteString(kSettingsRootKey, "NetServerUser", Utf8(editServerUser_->text()));
  s.WriteInteger(kSettingsRootKey, "NetWidth", spinEditNetWidth_->value());
  s.WriteInteger(kSettingsRootKey, "NetHeight", spinEditNetHeight_->value());
}

void TNetWindow::ShowWindows() {
  chat_.show();
  show();
  raise();
}

// ---- Starting ----

void TNetWindow::ButtonStandbyClick() {
  // The chat window shows and this one hides before the start, so the start's log lines are
  // visible.
  chat_.show();
  hide();
  THostParams params;
  params.Port = static_cast<std::uint16_t>(spinEditPort_->value());
  params.User = Utf8(editServerUser_->text());
  params.Password = Utf8(editServerPassword_->text());
  params.Width = spinEditNetWidth_->value();
  params.Height = spinEditNetHeight_->value();
  params.MaxMembers = spinEditMaxMember_->value();
  params.LayersPerMember = spinEditLayer_->value();
  // A port that cannot be opened is in the log; the window comes back to try another.
  if (!session_->StartHost(params)) show();
}

void TNetWindow::ButtonConnectClick() {
  // This window stays open here; SharedPaperOpened hides it once a client's shared paper opens.
  chat_.show();
  TClientParams params;
  params.Address = Utf8(editIP_->text());
  params.Port = static_cast<std::uint16_t>(spinEditPort_->value());
  params.User = Utf8(editClientUser_->text());
  params.Password = Utf8(editClientPassword_->text());
  session_->StartClient(params);
}

void TNetWindow::Timer1Timer() {
  // The join step runs first, then the exchange, then the main window reschedules to match the
  // session's new state.
  session_->JoinTimerStep();
  // The timer also keeps a quiet session alive: keep-alives, a host that went away.
  RunExchange();
  main_.ChooseSchedule();
}

int TNetWindow::PassInterval() const {
  // The result is at least 1 ms. For example, a replay interval of 0 gives 1, so the interval is
  // never 0.
  return static_cast<int>(std::max<std::uint32_t>(TEventExchange::ReplayInterval(session_->MaxMembers()), 1));
}

void TNetWindow::RunExchange() {
  TDrawDocument* document = session_->SharedDocument();
  if (document == nullptr) return;
  std::int64_t before = 0;
  // The sum of all stream read positions before the pass shows whether the pass replayed anything.
  for (const TEventPacket& packet : document->StrokeStreams) before += packet.Stream().ReadPosition();
  // The refresh count before the pass; a change after it means the layers changed and the whole
  // view must be repainted.
  const std::int32_t refreshes = session_->Exchange().Refreshes();
  session_->IdlePass();
  // The pass may have ended the drawing (the host went away).
  document = session_->SharedDocument();
  if (document == nullptr || !sharedWindow_) return;
  std::int64_t after = 0;
  for (const TEventPacket& packet : document->StrokeStreams) after += packet.Stream().ReadPosition();
  // Example: streams at 100 and 40 before the pass and 100 and 55 after give 140 against 155, so
  // the window repaints. Equal sums skip the repaint.
  if (after != before)
    main_.SharedPaperReplayed(*sharedWindow_, session_->Exchange().Refreshes() != refreshes);
}

// ---- What the session shows ----

void TNetWindow::ClearLog() { chat_.ClearLog(); }

void TNetWindow::Log(const std::string& line) { chat_.AddLine(FromUtf8(line)); }

void TNetWindow::MembersChanged(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << FromUtf8(line);
  chat_.SetMembers(list);
}

void TNetWindow::StatusChanged(const std::string& caption) { setWindowTitle(FromUtf8(caption)); }

void TNetWindow::ControlsLocked(bool locked) {
  // running_ keeps SetTexts from overwriting the status caption and makes LobbyStart do nothing.
  running_ = locked;
  // Only these seven controls are disabled. The size, port, member and layer spin boxes stay
  // enabled while a session runs.
  for (QWidget* w :
       std::initializer_list<QWidget*>{buttonStandby_, buttonConnect_, editServerUser_, editServerPassword_,
                                       editIP_, editClientUser_, editClientPassword_})
    w->setEnabled(!locked);
  if (locked) {
    timer1_->start();
  } else {
    timer1_->stop();
    SetTexts(main_.Language());
  }
  // Menu items that depend on a running session are re-enabled or disabled at once.
  main_.UpdateMenuItems();
}

void TNetWindow::SharedPaperOpened(TDrawDocument&) {
  // The window is kept in a guarded pointer, which becomes null by itself if the window is
  // deleted.
  sharedWindow_ = main_.OpenSharedWindow(session_->SharedDocumentHandle());
  // The host's window was already hidden by ButtonStandbyClick; here the client's window hides.
  if (!session_->IsHost()) hide();
  main_.ChooseSchedule();
  lobby_->Send(session_->IsHost() ? QStringLiteral("started host") : QStringLiteral("joined"));
}

void TNetWindow::SharedPaperClosing(TDrawDocument&) {
  // The session tells the end of a host's drawing itself.
  if (!session_->IsHost()) lobby_->Send(QStringLiteral("ended"));
  // The member is cleared before the close. closingShared_ makes SharedWindowClosing return at
  // once if closing the window calls back into it.
  QPointer<TDrawWindow> window = sharedWindow_;
  sharedWindow_ = nullptr;
  if (!window || closingShared_) return;
  closingShared_ = true;
  main_.CloseDrawWindow(window);
  closingShared_ = false;
}

void TNetWindow::SharedWindowClosing(TDrawWindow& window) {
  // Closes of other windows, and closes that SharedPaperClosing started, are ignored. Otherwise
  // the session closes the drawing; its SharedPaperClosing call sees closingShared_ set and does
  // not close the window again.
  if (closingShared_ || &window != sharedWindow_.data()) return;
  closingShared_ = true;
  session_->CloseSharedDrawing();
  closingShared_ = false;
  sharedWindow_ = nullptr;
}

void TNetWindow::Inform(const TUiText& text) { main_.Message(TMessageKind::Information, main_.Texts().Text(text)); }

std::string TNetWindow::AskHistoryFile() {
  // The dialog opens with no folder or name suggested.
  return Utf8(main_.AskFileName(TFileDialogKind::SaveEvents, QString(), QString()));
}

void TNetWindow::HistorySaveFailed(const std::string& fileName) {
  // The file name is appended directly after the translated failure text.
  main_.Message(TMessageKind::Error, main_.Texts().Text(txt::SaveFailed) + FromUtf8(fileName));
}

// ---- The lobby ----

void TNetWindow::NotifyLobby(std::int32_t message) {
  // Any message code other than the three below sends nothing to the lobby.
  switch (message) {
    case 0x602:
      lobby_->Send(QStringLiteral("ended"));
      break;
    case 0x603:
      lobby_->Send(QStringLiteral("full"));
      break;
    case 0x604:
      lobby_->Send(QStringLiteral("left"));
      break;
    default:
      break;
  }
}

void TNetWindow::LobbyStart() {
  // A lobby start is refused while a session runs or while any document window holds a paper whose
  // NetMode is not zero.
  if (running_) return;
  for (TDrawWindow* w : main_.DrawWindows())
    if (w->Paper().NetMode != 0) return;
  TLobbyStart start;
  // An empty result means the settings are usable; otherwise it is the text named in the warning.
  const std::string bad = ReadLobbyStart(main_.Settings(), start);
  if (!bad.empty()) {
    main_.Message(TMessageKind::Warning, main_.Texts().Text(txt::LobbySettingsBad) + "\n" +
                                             QString::fromUtf8(kLobbyKey) + " : " + FromUtf8(bad));
    return;
  }
  // Only values present in the lobby settings overwrite fields; absent ones keep what the fields
  // hold.
  const auto text = [](QLineEdit* edit, const std::optional<std::string>& value) {
    if (value) edit->setText(FromUtf8(*value));
  };
  const auto number = [](QSpinBox* spin, const std::optional<std::int32_t>& value) {
    if (value) spin->setValue(*value);
  };
  // The window shows before the fields change. The port applies to both roles.
  show();
  number(spinEditPort_, start.Port);
  if (start.IsServer) {
    tabs_->setCurrentIndex(0);
    text(editServerUser_, start.User);
    text(editServerPassword_, start.Password);
    number(spinEditNetWidth_, start.Width);
    number(spinEditNetHeight_, start.Height);
    number(spinEditMaxMember_, start.MaxMembers);
    number(spinEditLayer_, start.Layers);
    // Hides this window; it comes back when the port cannot be opened.
    ButtonStandbyClick();
  } else {
    tabs_->setCurrentIndex(1);
    text(editClientUser_, start.User);
    text(editClientPassword_, start.Password);
    text(editIP_, start.Address);
    // The client's window hides whether or not the connect succeeds, unlike the host path, which
    // shows it again on failure.
    ButtonConnectClick();
    hide();
  }
}

}  // namespace vt
