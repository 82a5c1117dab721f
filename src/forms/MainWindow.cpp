// The main window ("Ворналь"): the menus, the score, the reset and Help buttons, the translucency slider, the tray.
#include "forms/MainWindow.h"

#include "core/Game.h"
#include "forms/AboutWindow.h"
#include "forms/AppIcon.h"
#include "forms/HelpWindow.h"
#include "forms/WindowSet.h"

#include "platform/accessibility/AccessibleWindows.h"
#include "platform/accessibility/MenuBarKeys.h"
#include "platform/accessibility/ScreenReader.h"
#include "platform/skin/Fonts.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/SkinnedButton.h"
#include "platform/skin/SkinnedGroupBox.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/SkinnedTrackBar.h"
#include "platform/tray/TrayIcon.h"
#include "platform/windowing/BackgroundDrag.h"
#include "platform/windowing/DesktopHints.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowFade.h"
#include "platform/windowing/WindowPlacement.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace vornal::forms {

namespace {

constexpr int kMainClientWidth = 232;
constexpr int kMainClientHeight = 377;

struct ProfessionMenu {
    const char *name; // the sub-menu item
    const char *caption;
    Profession profession;
    const char *basicItem; // "Обычное железо"
    const char *additionalItem;
};

// In menu order.
constexpr ProfessionMenu kProfessionMenus[] = {
    {"ffff1", "Писатель", Profession::Writer, "N5", "N10"},
    {"N1", "Офисный работник", Profession::OfficeWorker, "N6", "N11"},
    {"N2", "Мультипликатор", Profession::Animator, "N7", "N12"},
    {"N3", "Диджей", Profession::Dj, "N8", "N13"},
    {"N4", "Программист", Profession::Programmer, "N9", "N14"},
};

QAction *namedAction(QAction *action, const char *name)
{
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

MainWindow::MainWindow(WindowSetAccess windows, QWidget *parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Ворналь"));
    setFont(platform::fonts::msSansSerif(11));
    platform::windowSystem::setCaptionButtons(this, platform::windowSystem::CaptionButtons::MinimiseAndClose);

    m_skinManager = new platform::SkinManager(this);
    m_skinManager->apply();

    createMenus();
    createControls();

    m_translucency = new platform::Translucency(this, 0);
    m_fade = new platform::WindowFade(m_translucency);
    m_fade->fadeIn();
    m_drag = new platform::BackgroundDrag(this, centralWidget());

    m_windows.observeGame(this);

    new platform::WindowPlacement(this, {488, 150});
}

MainWindow::~MainWindow()
{
    m_windows.stopObservingGame(this);
}

void MainWindow::createMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    // The window's size is designed around an in-window menu bar.
    m_menuBar->setNativeMenuBar(false);
    setMenuBar(m_menuBar);
    // Alt or F10 opens it, with a screen reader running too.
    new platform::MenuBarKeys(m_menuBar);

    QMenu *professions = m_menuBar->addMenu(QStringLiteral("Выбрать Профессию"));
    professions->setObjectName(QStringLiteral("Rjverjvg1"));
    namedAction(professions->menuAction(), "Rjverjvg1");

    for (const ProfessionMenu &entry : kProfessionMenus) {
        QMenu *sub = professions->addMenu(QString::fromUtf8(entry.caption));
        sub->setObjectName(QLatin1String(entry.name));
        namedAction(sub->menuAction(), entry.name);
        const Profession profession = entry.profession;
        QAction *basic = namedAction(sub->addAction(QStringLiteral("Обычное железо")), entry.basicItem);
        connect(basic, &QAction::triggered, this,
                [this, profession] { m_windows.complete().game().loadPointTable(HardwareSet::Basic, profession); });
        QAction *additional =
            namedAction(sub->addAction(QStringLiteral("Дополнительное железо")), entry.additionalItem);
        connect(additional, &QAction::triggered, this, [this, profession] {
            m_windows.complete().game().loadPointTable(HardwareSet::Additional, profession);
        });
    }

    QAction *about = namedAction(m_menuBar->addAction(QStringLiteral("О программе")), "N15");
    connect(about, &QAction::triggered, this, &MainWindow::onAboutTriggered);
}

void MainWindow::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setFixedSize(kMainClientWidth, kMainClientHeight);
    setCentralWidget(client);

    QPalette labelPalette = palette();
    labelPalette.setColor(QPalette::WindowText, platform::SkinManager::look().text);

    m_scoreBox = new platform::SkinnedGroupBox(QStringLiteral(" Набранные баллы "), client);
    m_scoreBox->setObjectName(QStringLiteral("sGroupBox1"));
    m_scoreBox->setGeometry(48, 32, 137, 89);

    m_scoreLabel = new platform::SkinnedLabel(QStringLiteral("0"), m_scoreBox);
    m_scoreLabel->setObjectName(QStringLiteral("sLabel1"));
    m_scoreLabel->setPalette(labelPalette);
    m_scoreLabel->move(64, 40);
    m_scoreLabel->setCaption(QStringLiteral("0"));
    m_scoreAnnouncer = new platform::Announcer(m_scoreBox);

    m_instructionsLabel = new platform::SkinnedLabel(client);
    m_instructionsLabel->setObjectName(QStringLiteral("sLabel3"));
    m_instructionsLabel->setPalette(labelPalette);
    m_instructionsLabel->setAutoSize(false);
    // The designed 13 px line pitch: five lines fill the 65 px box exactly.
    m_instructionsLabel->setLineHeight(13);
    m_instructionsLabel->setGeometry(16, 128, 200, 65);
    m_instructionsLabel->setCaption(QStringLiteral("Максимум можно набрать 100 баллов\n"
                                                   "Когда вы закончите выбирать железо,\n"
                                                   "судите сами насколько вы хорошо его \n"
                                                   "подобрали, основываясь на кол-ве на-\n"
                                                   "бранных Вами баллов."));

    m_resetButton = new platform::SkinnedButton(QStringLiteral("Сброс баллов"), client);
    m_resetButton->setObjectName(QStringLiteral("sBitBtn1"));
    m_resetButton->setGeometry(16, 200, 201, 41);
    connect(m_resetButton, &QPushButton::clicked, this, &MainWindow::onResetClicked);

    m_resetHintLabel = new platform::SkinnedLabel(client);
    m_resetHintLabel->setObjectName(QStringLiteral("sLabel2"));
    m_resetHintLabel->setPalette(labelPalette);
    m_resetHintLabel->setAutoSize(false);
    m_resetHintLabel->setLineHeight(13);
    m_resetHintLabel->setGeometry(32, 248, 165, 26);
    m_resetHintLabel->setCaption(QStringLiteral("Чтобы сделать ресет баллов\n"
                                                "надо нажать на кнопку два раза"));

    m_opacityBox = new platform::SkinnedGroupBox(QStringLiteral(" Регулировка прозрачности "), client);
    m_opacityBox->setObjectName(QStringLiteral("sGroupBox2"));
    m_opacityBox->setGeometry(8, 288, 217, 49);

    m_opacitySlider = new platform::SkinnedTrackBar(m_opacityBox);
    m_opacitySlider->setObjectName(QStringLiteral("sTrackBar1"));
    m_opacitySlider->setGeometry(8, 16, 201, 25);
    m_opacitySlider->setRange(0, 255);
    m_opacitySlider->setPosition(platform::kFadedInLevel);
    m_opacitySlider->setAccessibleName(QStringLiteral("Регулировка прозрачности"));
    connect(m_opacitySlider, &platform::SkinnedTrackBar::positionChangedByUser, this, &MainWindow::onOpacityChanged);

    m_helpButton = new platform::SkinnedButton(QStringLiteral("Справка"), client);
    m_helpButton->setObjectName(QStringLiteral("sBitBtn2"));
    m_helpButton->setGeometry(48, 344, 129, 25);
    connect(m_helpButton, &QPushButton::clicked, this, &MainWindow::onHelpClicked);

    setTabOrder(m_resetButton, m_helpButton);
    setTabOrder(m_helpButton, m_opacitySlider);

    // The client area plus the menu bar, nothing to resize or maximise.
    platform::wayland::setDesignedSize(this, {kMainClientWidth, kMainClientHeight + m_menuBar->sizeHint().height()});
    describeControls();
}

namespace {

// A label's lines as one text: the words it hyphenates whole again, and a
// line that ends a sentence without a full stop given one.
QString asOneLine(const QString &caption)
{
    const QStringList lines = QString(caption).replace(QStringLiteral("-\n"), QString()).split(QLatin1Char('\n'));
    QString text;
    for (const QString &line : lines) {
        const QString words = line.simplified();
        if (words.isEmpty())
            continue;
        if (!text.isEmpty()) {
            if (words.front().isUpper() && !text.back().isPunct())
                text += QLatin1Char('.');
            text += QLatin1Char(' ');
        }
        text += words;
    }
    if (!text.isEmpty() && !text.back().isPunct())
        text += QLatin1Char('.');
    return text;
}

} // namespace

void MainWindow::describeControls()
{
    setAccessibleDescription(asOneLine(m_instructionsLabel->caption()) + QLatin1Char(' ') +
                             asOneLine(m_resetHintLabel->caption()));
    m_resetButton->setAccessibleDescription(asOneLine(m_resetHintLabel->caption()) + QLatin1Char(' ') +
                                            m_scoreBox->title().trimmed() + QLatin1Char(' ') + m_scoreLabel->caption() +
                                            QLatin1Char('.'));
}

void MainWindow::createWindowIcon()
{
    setWindowIcon(appWindowIcon(devicePixelRatioF()));
}

void MainWindow::createTrayIcon(std::function<QList<QWidget *>()> companions)
{
    if (m_trayIcon)
        return;
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *about = namedAction(m_trayMenu->addAction(QStringLiteral("О программе")), "N17");
    connect(about, &QAction::triggered, this, &MainWindow::onAboutTriggered);
    namedAction(m_trayMenu->addSeparator(), "N18");
    QAction *exit = namedAction(m_trayMenu->addAction(QStringLiteral("Выход")), "N19");
    connect(exit, &QAction::triggered, this, &MainWindow::onExitTriggered);

    // With the tray, after the first frame: nothing on the bus holds the start up.
    m_screenReader = new platform::ScreenReaderWatch(this);
    connect(m_screenReader, &platform::ScreenReaderWatch::runningChanged, this, &MainWindow::onScreenReaderChanged);

    m_trayIcon = new platform::TrayIcon(this, std::move(companions), this);
    m_trayIcon->setIcon(appIcon());
    m_trayIcon->setHint(QStringLiteral("Ворналь"));
    m_trayIcon->setPopupMenu(m_trayMenu);
    connect(m_trayIcon, &platform::TrayIcon::activated, this, &MainWindow::onTrayIconActivated);
    m_trayIcon->setIconVisible(true);
    m_trayIcon->setMinimizeToTray(minimizesToTray());
}

bool MainWindow::minimizesToTray() const
{
    // Neither a tray host nor a status-notifier host takes the keyboard
    // focus, and a hidden window is in no window list: a player without a
    // pointer could never bring it back. With a screen reader the minimise
    // is an ordinary one that Alt+Tab and the taskbar undo.
    return !m_screenReader || !m_screenReader->isRunning();
}

void MainWindow::onScreenReaderChanged()
{
    if (!m_trayIcon)
        return;
    m_trayIcon->setMinimizeToTray(minimizesToTray());
    if (!minimizesToTray() && m_trayIcon->isInTray())
        m_trayIcon->showMainWindow();
}

void MainWindow::scoreChanged(std::int32_t score)
{
    m_scoreLabel->setCaption(QString::number(score));
    describeControls();
    // A pick changes the score before its category locks and the focus
    // moves on: said once the focus has moved, so that a reader's word on
    // the new focus does not cut it short. A reset passes through running
    // sums and is said once it is over.
    if (!m_resetting)
        QTimer::singleShot(0, this, [this] { announceScore(); });
}

void MainWindow::announceScore(const QString &before)
{
    m_scoreAnnouncer->announce(before + m_scoreBox->title().trimmed() + QLatin1Char(' ') + m_scoreLabel->caption());
}

void MainWindow::onOpacityChanged()
{
    // The player's choice wins over a fade-in still running.
    m_fade->stopFadeIn();
    const auto level = static_cast<quint8>(m_opacitySlider->position());
    for (QWidget *window : m_windows.complete().all())
        if (platform::Translucency *t = platform::Translucency::of(window))
            t->setAlphaBlendValue(level);
}

void MainWindow::onResetClicked()
{
    // The new score is said before the hundred boxes tell of their states.
    Game &game = m_windows.complete().game();
    bool picked = false;
    for (HardwareSet set : {HardwareSet::Basic, HardwareSet::Additional})
        for (int n = 1; n <= kItemsPerSet; ++n)
            picked = picked || game.isChecked(set, n);
    platform::HeldStateChanges held;
    m_resetting = true;
    game.resetScore();
    m_resetting = false;
    // The first of the two presses seems to change nothing on the screen.
    announceScore(picked ? QStringLiteral("Выбор снят; чтобы обнулить баллы, нажмите ещё раз. ") : QString());
}

void MainWindow::onHelpClicked()
{
    showWindow(m_windows.complete().helpWindow);
}

void MainWindow::onAboutTriggered()
{
    showWindow(m_windows.complete().aboutWindow);
}

void MainWindow::onExitTriggered()
{
    close();
}

void MainWindow::onTrayIconActivated()
{
    m_trayIcon->showMainWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A second request while the fade-out runs changes nothing; it ends once.
    if (!m_fade->fadeOutBeforeClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit finished();
}

void MainWindow::changeEvent(QEvent *event)
{
    // Minimised in the first frames, before the start-up has made the tray
    // icon: it is made now, so the window goes to the tray all the same
    // rather than stay on the taskbar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !m_trayIcon && !m_fade->isClosing() &&
        !m_fade->isClosed()) {
        m_windows.createMainWindowIcons();
        if (m_trayIcon)
            m_trayIcon->mainWindowMinimized();
    }
    QMainWindow::changeEvent(event);
}

} // namespace vornal::forms
