#pragma once

// A model of the game as the player sees it, written from the rules alone:
// it shares no code with the game, so the soak run compares two independent
// accounts of the same play. Categories are kept as open / picked / locked
// rather than as per-item flags, which is how the rules describe a reset.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace soak {

inline constexpr int kSets = 2;
inline constexpr int kCategories = 5;
inline constexpr int kItems = 50;
inline constexpr int kWindows = 5;

// Window indices, in creation order.
enum Window { Form1, Form2, Form3, AboutBox, Form5 };

inline constexpr const char *kWindowNames[kWindows] = {"Form1", "Form2", "Form3", "AboutBox", "Form5"};

enum class Key { Left, Right, PageUp, PageDown, Home, End };

inline constexpr const char *kKeyNames[] = {"Left", "Right", "PageUp", "PageDown", "Home", "End"};

inline constexpr const char *kProfessionNames[] = {"Писатель", "Офисный работник", "Мультипликатор", "Диджей",
                                                   "Программист"};

struct Action {
    enum class Kind {
        Click,       // left click on a check box: set, item
        Space,       // Space on a focused check box: set, item
        Hover,       // pointer rests on a check box: set, item
        Reset,       // click on Form1.sBitBtn1
        Command,     // profession command: set, profession
        Close,       // close a secondary window: window
        About,       // N15
        Help,        // click on Form1.sBitBtn2
        Minimise,    // Form1 minimised
        ShowNormal,  // Form1 restored by the window system
        TrayRestore, // Form1 restored through the tray icon's operation
        Track,       // key on sTrackBar1: key
    };

    Kind kind;
    int a = 0;
    int b = 0;

    static Action click(int set, int item) { return {Kind::Click, set, item}; }
    static Action space(int set, int item) { return {Kind::Space, set, item}; }
    static Action hover(int set, int item) { return {Kind::Hover, set, item}; }
    static Action reset() { return {Kind::Reset}; }
    static Action command(int set, int profession) { return {Kind::Command, set, profession}; }
    static Action close(Window w) { return {Kind::Close, w}; }
    static Action about() { return {Kind::About}; }
    static Action help() { return {Kind::Help}; }
    static Action minimise() { return {Kind::Minimise}; }
    static Action showNormal() { return {Kind::ShowNormal}; }
    static Action trayRestore() { return {Kind::TrayRestore}; }
    static Action track(Key key) { return {Kind::Track, static_cast<int>(key)}; }

    Key key() const { return static_cast<Key>(a); }
    // "N5".."N14" for a profession command.
    std::string menuItem() const { return "N" + std::to_string(5 + b + 5 * a); }
    std::string describe() const;
};

inline int windowOfSet(int set)
{
    return set == 0 ? Form2 : Form3;
}

inline std::string boxName(int set, int item)
{
    return std::string(kWindowNames[windowOfSet(set)]) + ".sCheckBox" + std::to_string(item);
}

inline std::string Action::describe() const
{
    // clang-format off
    switch (kind) {
    case Kind::Click: return "click " + boxName(a, b);
    case Kind::Space: return "Space on " + boxName(a, b);
    case Kind::Hover: return "hover over " + boxName(a, b);
    case Kind::Reset: return "click Form1.sBitBtn1 (reset)";
    case Kind::Command:
        return "trigger " + menuItem() + " (" + kProfessionNames[b] + ": " +
               (a == 0 ? "Обычное железо" : "Дополнительное железо") + ")";
    case Kind::Close: return std::string("close ") + kWindowNames[a];
    case Kind::About: return "trigger N15 (О программе)";
    case Kind::Help: return "click Form1.sBitBtn2 (Справка)";
    case Kind::Minimise: return "Form1.showMinimized()";
    case Kind::ShowNormal: return "Form1.showNormal()";
    case Kind::TrayRestore: return "Form1.trayIcon()->showMainWindow()";
    case Kind::Track: return std::string("key ") + kKeyNames[a] + " on Form1.sTrackBar1";
    }
    // clang-format on
    return "?";
}

// Points of every item per profession (Writer, OfficeWorker, Animator, Dj,
// Programmer), item by item. The model's own copy of the published tables.
// clang-format off
inline constexpr int kBasicPoints[kItems][5] = {
    {8, 1, 1, 1, 1}, {10, 2, 2, 2, 2}, {9, 4, 3, 3, 3}, {7, 6, 4, 4, 4}, {6, 8, 6, 5, 5},
    {5, 10, 8, 6, 6}, {4, 9, 10, 8, 7}, {3, 7, 9, 10, 8}, {2, 5, 7, 9, 9}, {1, 3, 5, 7, 10},
    {6, 2, 1, 1, 1}, {8, 4, 2, 2, 2}, {10, 6, 4, 3, 3}, {9, 8, 6, 4, 4}, {7, 10, 8, 5, 5},
    {5, 9, 10, 6, 6}, {4, 7, 9, 8, 7}, {3, 5, 7, 10, 8}, {2, 3, 5, 9, 9}, {1, 1, 3, 7, 10},
    {8, 6, 1, 2, 1}, {10, 8, 2, 4, 2}, {9, 10, 3, 6, 3}, {7, 9, 4, 8, 4}, {6, 7, 6, 10, 5},
    {5, 5, 8, 9, 6}, {4, 4, 10, 7, 7}, {3, 3, 9, 5, 8}, {2, 2, 7, 3, 10}, {1, 1, 5, 1, 9},
    {10, 4, 1, 1, 1}, {9, 6, 2, 2, 2}, {8, 8, 3, 3, 3}, {7, 10, 4, 4, 4}, {6, 9, 5, 6, 5},
    {5, 7, 6, 8, 6}, {4, 5, 8, 10, 7}, {3, 3, 10, 9, 8}, {2, 2, 9, 7, 10}, {1, 1, 7, 5, 9},
    {10, 8, 1, 6, 1}, {9, 10, 2, 8, 2}, {8, 9, 3, 10, 3}, {7, 7, 4, 9, 4}, {6, 6, 5, 7, 5},
    {5, 5, 6, 5, 6}, {4, 4, 7, 4, 7}, {3, 3, 8, 3, 8}, {2, 2, 10, 2, 9}, {1, 1, 9, 1, 10},
};

inline constexpr int kAdditionalPoints[kItems][5] = {
    {6, 10, 1, 2, 1}, {8, 9, 2, 4, 2}, {10, 8, 3, 6, 3}, {6, 7, 4, 8, 4}, {7, 6, 6, 10, 5},
    {5, 5, 8, 9, 6}, {4, 4, 10, 7, 7}, {3, 3, 9, 5, 8}, {2, 2, 7, 3, 9}, {1, 1, 5, 1, 10},
    {3, 1, 10, 1, 9}, {5, 3, 9, 2, 10}, {7, 5, 8, 3, 8}, {9, 7, 7, 4, 7}, {10, 8, 6, 5, 6},
    {8, 10, 5, 6, 5}, {6, 8, 4, 7, 4}, {4, 6, 3, 8, 3}, {2, 4, 2, 9, 2}, {1, 2, 1, 10, 1},
    {8, 4, 1, 2, 1}, {10, 6, 2, 4, 2}, {9, 8, 3, 6, 3}, {7, 10, 4, 8, 4}, {6, 9, 6, 10, 5},
    {5, 7, 8, 9, 6}, {4, 5, 10, 7, 8}, {3, 3, 9, 5, 10}, {2, 2, 7, 3, 9}, {1, 1, 5, 1, 7},
    {10, 4, 1, 2, 1}, {9, 6, 2, 4, 2}, {8, 8, 3, 6, 3}, {7, 10, 4, 8, 4}, {6, 9, 6, 10, 5},
    {5, 7, 8, 9, 6}, {4, 5, 10, 7, 7}, {3, 3, 9, 5, 8}, {2, 2, 7, 3, 10}, {1, 1, 5, 1, 9},
    {6, 4, 1, 1, 1}, {8, 6, 2, 2, 2}, {10, 8, 3, 4, 3}, {9, 10, 4, 6, 4}, {7, 9, 5, 8, 5},
    {5, 7, 6, 10, 6}, {4, 5, 8, 9, 7}, {3, 3, 10, 7, 8}, {2, 2, 9, 5, 10}, {1, 1, 7, 3, 9},
};

inline constexpr const char *kStatus[kSets][5] = {
    {"Сейчас Вы выбираете основное железо для писателя!",
     "Сейчас Вы выбираете основное железо для офисного работника!",
     "Сейчас Вы выбираете основное железо для мудьтипликатора!",
     "Сейчас Вы выбираете основное железо для диджея!",
     "Сейчас Вы выбираете основное железо для программиста!"},
    {"Сейчас Вы выбираете дополнительное железо для писателя!",
     "Сейчас Вы выбираете дополнительное железо для офисного работника!",
     "Сейчас Вы выбираете дополнительное железо для мультипликатора!",
     "Сейчас Вы выбираете дополнительное железо для диджея!",
     "Сейчас Вы выбираете дополнительное железо для программиста!"},
};
// clang-format on

class Model {
public:
    enum class State { Open, Picked, Locked };

    State state(int set, int category) const { return cat(set, category).state; }
    int score() const
    {
        int sum = 0;
        for (const auto &set : m_categories)
            for (const Category &c : set)
                if (c.state != State::Open)
                    sum += c.counted;
        return sum;
    }
    bool checked(int set, int item) const
    {
        const Category &c = cat(set, categoryOf(item));
        return c.state == State::Picked && c.item == item;
    }
    bool enabled(int set, int item) const { return cat(set, categoryOf(item)).state == State::Open; }
    // The status line; the design caption until the first command for the set.
    std::string status(int set) const { return m_profession[set] < 0 ? "sLabel1" : kStatus[set][m_profession[set]]; }
    // The profession loaded last into the set's window, -1 before any.
    int profession(int set) const { return m_profession[set]; }
    bool visible(int window) const { return m_visible[window]; }
    bool minimised() const { return m_minimised; }
    int level(int window) const { return m_level[window]; }
    int trackPosition() const { return m_track; }
    // The captions the score label passed through during the last action.
    const std::vector<std::string> &captionTrail() const { return m_trail; }

    // The box can take a click or a key: the player can see and reach it.
    // Only a window shown by a command can be reachable, so its table is loaded.
    bool reachable(int set, int item) const { return m_visible[windowOfSet(set)] && enabled(set, item); }

    void apply(const Action &action)
    {
        m_trail.clear();
        // A minimised main window takes no input; without a tray host it
        // takes the other shown windows along and brings them back.
        const bool mainReachable = !m_minimised;
        using K = Action::Kind;
        switch (action.kind) {
        case K::Click:
        case K::Space:
            if (reachable(action.a, action.b))
                pick(action.a, action.b);
            break;
        case K::Hover:
            break;
        case K::Reset:
            if (mainReachable)
                reset();
            break;
        case K::Command:
            if (mainReachable) {
                m_visible[windowOfSet(action.a)] = true;
                m_profession[action.a] = action.b;
            }
            break;
        case K::Close:
            if (action.a != Form1)
                m_visible[action.a] = false;
            break;
        case K::About:
            if (mainReachable)
                m_visible[AboutBox] = true;
            break;
        case K::Help:
            if (mainReachable)
                m_visible[Form5] = true;
            break;
        case K::Minimise:
            if (!m_minimised)
                for (int w = Form1 + 1; w < kWindows; ++w)
                    m_away[w] = std::exchange(m_visible[w], false);
            m_minimised = true;
            break;
        case K::ShowNormal:
        case K::TrayRestore:
            if (m_minimised)
                for (int w = Form1 + 1; w < kWindows; ++w)
                    m_visible[w] = m_visible[w] || std::exchange(m_away[w], false);
            m_minimised = false;
            break;
        case K::Track:
            if (mainReachable)
                moveTrack(action.key());
            break;
        }
    }

    static int points(int set, int profession, int item)
    {
        return (set == 0 ? kBasicPoints : kAdditionalPoints)[item - 1][profession];
    }

private:
    struct Category {
        State state = State::Open;
        int item = 0;    // the checked item while picked
        int counted = 0; // what this category adds to the score while not open
    };

    static int categoryOf(int item) { return (item - 1) / 10 + 1; }
    Category &cat(int set, int category) { return m_categories[set][category - 1]; }
    const Category &cat(int set, int category) const { return m_categories[set][category - 1]; }

    void showCaption(int value)
    {
        const std::string text = std::to_string(value);
        if (text != m_caption) {
            m_caption = text;
            m_trail.push_back(text);
        }
    }

    void pick(int set, int item)
    {
        Category &c = cat(set, categoryOf(item));
        c.state = State::Picked;
        c.item = item;
        c.counted = points(set, m_profession[set], item);
        showCaption(score());
    }

    // One press: a picked category counts its check mark once more at the
    // current points and stays locked; a locked one opens and drops out.
    void reset()
    {
        showCaption(0);
        int running = 0;
        for (int set = 0; set < kSets; ++set) {
            for (Category &c : m_categories[set]) {
                if (c.state == State::Picked) {
                    c.state = State::Locked;
                    c.counted = points(set, m_profession[set], c.item);
                    running += c.counted;
                    showCaption(running);
                } else {
                    c.state = State::Open;
                    c.counted = 0;
                }
            }
        }
    }

    void moveTrack(Key key)
    {
        int p = m_track;
        // clang-format off
        switch (key) {
        case Key::Left: p -= 1; break;
        case Key::Right: p += 1; break;
        case Key::PageUp: p += 16; break;
        case Key::PageDown: p -= 16; break;
        case Key::Home: p = 0; break;
        case Key::End: p = 255; break;
        }
        // clang-format on
        p = p < 0 ? 0 : (p > 255 ? 255 : p);
        // Only a change of position reaches the windows.
        if (p == m_track)
            return;
        m_track = p;
        m_level.fill(p);
    }

    std::array<std::array<Category, kCategories>, kSets> m_categories{};
    std::array<int, kSets> m_profession{-1, -1};
    // After the fade-in: the main window shown at 240, the rest hidden at 240.
    std::array<bool, kWindows> m_visible{true, false, false, false, false};
    std::array<int, kWindows> m_level{240, 240, 240, 240, 240};
    bool m_minimised = false;
    // The windows that went with the main window when it was minimised.
    std::array<bool, kWindows> m_away{};
    int m_track = 240;
    std::string m_caption = "0";
    std::vector<std::string> m_trail;
};

} // namespace soak
