#pragma once

#include <QObject>
#include <QStringList>

class QApplication;
class QWidget;

namespace vornal::platform {

// The program's one skin manager. It holds the built-in skins and applies
// the active one, once, to the whole application; every skinned control
// draws itself through the style it installs.
class SkinManager : public QObject {
    Q_OBJECT
public:
    explicit SkinManager(QObject *parent = nullptr);
    ~SkinManager() override;

    static QStringList internalSkins();
    QString skinName() const { return m_skinName; }
    QString skinDirectory() const { return QStringLiteral("c:\\Skins"); }
    QString skinInfo() const { return QStringLiteral("6.4"); }
    bool isActive() const { return m_active; }

    // The manager that has been applied, if any.
    static SkinManager *active();

    // Installs the skin's style and palette on the application. Idempotent.
    void apply();

private:
    QString m_skinName;
    bool m_active = false;
};

} // namespace vornal::platform
