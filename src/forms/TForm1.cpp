/*
 * Builds the main window and ties its controls to the game and to the other windows. Menu choices
 * and the reset button call the game, which reports back through scoreChanged(); that updates the
 * label and has the score announced. The game and the other windows are reached through m_windows
 * at the time of each event, not stored here. The tray icon comes later than the constructor, so
 * CoolTrayIcon1 has to be tested wherever it may still be null. Closing runs through the fade-out
 * and ends with finished().
 */
#include "TForm1.h"

#include "AppIcon.h"
#include "Game.h"
#include "TAboutBox.h"
#include "TForm5.h"
#include "WindowSet.h"

#include "AccessibleWindows.h"
#include "BackgroundDrag.h"
#include "Fonts.h"
#include "MenuBarKeys.h"
#include "SkinManager.h"
#include "Translucency.h"
#include "TrayIcon.h"
#include "TsBitBtn.h"
#include "TsGroupBox.h"
#include "TsLabel.h"
#include "TsTrackBar.h"
#include "WindowFade.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

namespace vornal::forms {

namespace {

constexpr int kClientWidth = 232;
constexpr int kClientHeight = 377;

// One row makes a sub-menu with two items. The Programmer row, for instance, gives N4 with N9 for
// the basic hardware and N14 for the additional one. The names become Qt object names, not visible
// text.
struct ProfessionMenu {
    const char *name;       // the sub-menu item
    const char *caption;
    Profession profession;
    const char *basicItem;  // "Обычное железо"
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

// Returns the action it was given, so the call can wrap addAction() and its result can still be
// connected.
QAction *namedAction(QAction *action, const char *name)
{
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// The order matters. The skin is applied before the controls copy the palette, createControls()
// measures the menu bar that createMenus() makes, and BackgroundDrag needs the central widget that
// createControls() sets.
TForm1::TForm1(WindowSetAccess windows, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Ворналь"));
    setFont(platform::fonts::msSansSerif(11));

    sSkinManager1 = new platform::SkinManager(this);
    sSkinManager1->apply();

    createMenus();
    createControls();

    m_translucency = new platform::Translucency(this, 0);
    m_fade = new platform::WindowFade(m_translucency);
    m_fade->fadeIn();
    m_drag = new platform::BackgroundDrag(this, centralWidget());

    // Only now are the score label and the announcer there for scoreChanged() to use.
    m_windows.observeGame(this);

    new platform::WindowPlacement(this, {488, 150});
}

TForm1::~TForm1()
{
    // Unregisters while the window is still whole, so the game keeps no pointer to a destroyed
    // observer.
    m_windows.stopObservingGame(this);
}

void TForm1::createMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // The window's size is designed around an in-window menu bar.
    MainMenu1->setNativeMenuBar(false);
    setMenuBar(MainMenu1);
    // Alt or F10 opens it, with a screen reader running too.
    new platform::MenuBarKeys(MainMenu1);

    QMenu *professions = MainMenu1->addMenu(QStringLiteral("Выбрать Профессию"));
    professions->setObjectName(QStringLiteral("Rjverjvg1"));
    namedAction(professions->menuAction(), "Rjverjvg1");

    for (const ProfessionMenu &entry : kProfessionMenus) {
        QMenu *sub = professions->addMenu(QString::fromUtf8(entry.caption));
        sub->setObjectName(QLatin1String(entry.name));
        namedAction(sub->menuAction(), entry.name);
        // Copied into the lambdas, which run long after this loop has ended.
        const Profession profession = entry.profession;
        QAction *basic = namedAction(sub->addAction(QStringLiteral("Обычное железо")), entry.basicItem);
        connect(basic, &QAction::triggered, this, [this, profession] {
            // The game is looked up when the item is chosen, not while the window is being
            // constructed.
            m_windows.complete().game().loadPointTable(HardwareSet::Basic, profession);
        });
        QAction *additional =
            namedAction(sub->addAction(QStringLiteral("Дополнительное железо")), entry.additionalItem);
        connect(additional, &QAction::triggered, this, [this, profession] {
            m_windows.complete().game().loadPointTable(HardwareSet::Additional, profession);
        });
    }

    QAction *about = namedAction(MainMenu1->addAction(QStringLiteral("О программе")), "N15");
    connect(about, &QAction::triggered, this, &TForm1::N15Click);
}

void TForm1::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    // The client area keeps this size and the menu bar's height is added to it below: a 20 px bar
    // would make the window 397 px high.
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    QPalette labelPalette = palette();
    labelPalette.setColor(QPalette::WindowText, platform::SkinManager::look().text);

    sGroupBox1 = new platform::TsGroupBox(QStringLiteral(" Набранные баллы "), client);
    sGroupBox1->setObjectName(QStringLiteral("sGroupBox1"));
    sGroupBox1->setGeometry(48, 32, 137, 89);

    sLabel1 = new platform::TsLabel(QStringLiteral("0"), sGroupBox1);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setPalette(labelPalette);
    sLabel1->move(64, 40);
    sLabel1->setCaption(QStringLiteral("0"));
    m_scoreAnnouncer = new platform::Announcer(sGroupBox1);

    sLabel3 = new platform::TsLabel(client);
    sLabel3->setObjectName(QStringLiteral("sLabel3"));
    sLabel3->setPalette(labelPalette);
    sLabel3->setAutoSize(false);
    // The designed 13 px line pitch: five lines fill the 65 px box exactly.
    sLabel3->setLineHeight(13);
    sLabel3->setGeometry(16, 128, 200, 65);
    sLabel3->setCaption(QStringLiteral("Максимум можно набрать 100 баллов\n"
                                       "Когда вы закончите выбирать железо,\n"
                                       "судите сами насколько вы хорошо его \n"
                                       "подобрали, основываясь на кол-ве на-\n"
                                       "бранных Вами баллов."));

    sBitBtn1 = new platform::TsBitBtn(QStringLiteral("Сброс баллов"), client);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    sBitBtn1->setGeometry(16, 200, 201, 41);
    connect(sBitBtn1, &QPushButton::clicked, this, &TForm1::sBitBtn1Click);

    sLabel2 = new platform::TsLabel(client);
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    sLabel2->setPalette(labelPalette);
    sLabel2->setAutoSize(false);
    sLabel2->setLineHeight(13);
    // Two lines at the 13 px pitch: 2 × 13 = 26 px.
    sLabel2->setGeometry(32, 248, 165, 26);
    sLabel2->setCaption(QStringLiteral("Чтобы сделать ресет баллов\n"
                                       "надо нажать на кнопку два раза"));

    sGroupBox2 = new platform::TsGroupBox(QStringLiteral(" Регулировка прозрачности "), client);
    sGroupBox2->setObjectName(QStringLiteral("sGroupBox2"));
    sGroupBox2->setGeometry(8, 288, 217, 49);

    sTrackBar1 = new platform::TsTrackBar(sGroupBox2);
    sTrackBar1->setObjectName(QStringLiteral("sTrackBar1"));
    sTrackBar1->setGeometry(8, 16, 201, 25);
    sTrackBar1->setRange(0, 255);
    // Set before the slot is connected: sTrackBar1Change() uses m_fade, which the constructor
    // creates only after the controls.
    sTrackBar1->setPosition(platform::kFadedInLevel);
    sTrackBar1->setAccessibleName(QStringLiteral("Регулировка прозрачности"));
    connect(sTrackBar1, &platform::TsTrackBar::positionChangedByUser, this, &TForm1::sTrackBar1Change);

    sBitBtn2 = new platform::TsBitBtn(QStringLiteral("Справка"), client);
    sBitBtn2->setObjectName(QStringLiteral("sBitBtn2"));
    sBitBtn2->setGeometry(48, 344, 129, 25);
    connect(sBitBtn2, &QPushButton::clicked, this, &TForm1::sBitBtn2Click);

    // Qt's default tab order is the order of creation, which would put the track bar before the
    // Help button. These two calls make it reset, Help, track bar.
    setTabOrder(sBitBtn1, sBitBtn2);
    setTabOrder(sBitBtn2, sTrackBar1);

    // Fixed size: the client area plus the menu bar, nothing to resize or maximise.
    setFixedSize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
}

void TForm1::createWindowIcon()
{
    setWindowIcon(appWindowIcon(devicePixelRatioF()));
}

void TForm1::createTrayIcon(std::function<QList<QWidget *>()> companions)
{
    // An early minimise can have the icon made before the start-up asks for it. A later call then
    // leaves the existing icon and its menu alone, and its companions go unused.
    if (CoolTrayIcon1)
        return;
    createTray(std::move(companions));
    // Has to follow createTray(), since it uses CoolTrayIcon1 without a null test.
    FormCreate();
}

void TForm1::createTray(std::function<QList<QWidget *>()> companions)
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *about = namedAction(PopupMenu1->addAction(QStringLiteral("О программе")), "N17");
    connect(about, &QAction::triggered, this, &TForm1::N15Click);
    namedAction(PopupMenu1->addSeparator(), "N18");
    QAction *exit = namedAction(PopupMenu1->addAction(QStringLiteral("Выход")), "N19");
    connect(exit, &QAction::triggered, this, &TForm1::N19Click);

    CoolTrayIcon1 = new platform::TrayIcon(this, std::move(companions), this);
    CoolTrayIcon1->setIcon(appIcon());
    CoolTrayIcon1->setHint(QStringLiteral("Ворналь"));
    CoolTrayIcon1->setPopupMenu(PopupMenu1);
    connect(CoolTrayIcon1, &platform::TrayIcon::dblClick, this, &TForm1::CoolTrayIcon1DblClick);
    // Shown last, once the picture, hint, menu and double-click handler are in place.
    CoolTrayIcon1->setIconVisible(true);
}

void TForm1::FormCreate()
{
    CoolTrayIcon1->setMinimizeToTray(true);
}

void TForm1::scoreChanged(std::int32_t score)
{
    // The label comes first, because announceScore() reads the number back from its caption.
    sLabel1->setCaption(QString::number(score));
    // A pick changes the score before its category locks and the focus
    // moves on, so the reader says it right after the pick; a reset passes
    // through running sums and is said once it is over.
    if (!m_resetting)
        announceScore();
}

void TForm1::announceScore()
{
    // The title carries a space at each end for the frame, trimmed here: a score of 40 is
    // announced as "Набранные баллы 40".
    m_scoreAnnouncer->announce(sGroupBox1->title().trimmed() + QLatin1Char(' ') + sLabel1->caption());
}

void TForm1::sTrackBar1Change()
{
    // The player's choice wins over a fade-in still running.
    m_fade->stopFadeIn();
    // The track bar's range was set to 0 to 255, exactly what a quint8 holds.
    const auto level = static_cast<quint8>(sTrackBar1->position());
    // A window for which of() gives null is passed over; the rest all get the same level.
    for (QWidget *window : m_windows.complete().all())
        if (platform::Translucency *t = platform::Translucency::of(window))
            t->setAlphaBlendValue(level);
}

void TForm1::sBitBtn1Click()
{
    // The new score is said before the hundred boxes tell of their states.
    Game &game = m_windows.complete().game();
    // Lives until the method returns, so it still holds while announceScore() runs. Closing its
    // scope earlier would undo the order described above.
    platform::HeldStateChanges held;
    // While this is set, scoreChanged() goes on updating the label but announces nothing. After
    // resetScore() the label holds the final sum, which is announced once below.
    m_resetting = true;
    game.resetScore();
    m_resetting = false;
    announceScore();
}

void TForm1::sBitBtn2Click()
{
    showWindow(m_windows.complete().Form5);
}

void TForm1::N15Click()
{
    showWindow(m_windows.complete().AboutBox);
}

void TForm1::N19Click()
{
    // Goes through closeEvent(), so leaving from the tray menu fades out just as the title bar's
    // button does.
    close();
}

void TForm1::CoolTrayIcon1DblClick()
{
    CoolTrayIcon1->showMainWindow();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // A second request while the fade-out runs changes nothing; it ends once.
    if (!m_fade->fadeOutBeforeClose()) {
        // The close is refused until fadeOutBeforeClose() returns true, so the window stays up for
        // the fade. Only the accepted request gets as far as finished().
        event->ignore();
        return;
    }
    event->accept();
    emit finished();
}

void TForm1::changeEvent(QEvent *event)
{
    // Minimised in the first frames, before the start-up has made the tray
    // icon: it is made now, so the window goes to the tray all the same
    // rather than stay on the taskbar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !CoolTrayIcon1 &&
        !m_fade->isClosing() && !m_fade->isClosed()) {
        // A window that is closing or closed never gets here, so no icon is made for one on its
        // way out.
        m_windows.createMainWindowIcons();
        // Tested again, as the call above sets the pointer only indirectly. The new icon did not
        // exist when the window was minimised, so it has to be told.
        if (CoolTrayIcon1)
            CoolTrayIcon1->mainWindowMinimized();
    }
    // The base class gets every change event, whether or not the tray dealt with it.
    QMainWindow::changeEvent(event);
}

} // namespace vornal::forms
