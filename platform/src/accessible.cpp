// Accessible interface of the drop-down lists.
#include "platform/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace zo {

namespace {

// Lets assistive programs read a drop-down list's name and value and open its list. Qt asks
// Factory for an object's interface; for a combo box it gets a ComboBoxAccessible, for others
// null, so that Qt can try its other factories. The interface keeps no state and asks the combo
// box at each call, and requests it does not answer itself go to QAccessibleWidget.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return Combo()->accessibleName();
            case QAccessible::Value:
                return Combo()->isEditable() && Combo()->lineEdit() ? Combo()->lineEdit()->text()
                                                                     : Combo()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            Combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Qt offers the names of an object's base classes in turn as well, so a subclass of QComboBox
    // is matched when its base name comes up.
    if (className == QLatin1String("QComboBox")) {
        if (auto* combo = qobject_cast<QComboBox*>(object)) return new ComboBoxAccessible(combo);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleFactories() {
    // The static's initialiser runs once, so the factory is registered once although Create calls
    // this for each dialog it builds.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace zo
