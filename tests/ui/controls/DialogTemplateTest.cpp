// Fonts by the programs' face names, and dialog units converted from the font.

#include "GuiTest.h"

#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>

class DialogTemplateTest : public QObject {
    Q_OBJECT

private slots:
    // Each face name must give a font of the right pitch and size even though that face is not
    // installed.
    void facesFindAStandIn()
    {
        const struct {
            const char* face;
            bool fixedPitch;
        } table[] = {
            {"Courier", true},
            {"MS Shell Dlg", false},
            {"MS Sans Serif", false},
            {"MS Serif", false},
        };
        for (const auto& row : table) {
            const QFontInfo info(quillon::FaceFont(row.face, 8));
            QVERIFY2(info.fixedPitch() == row.fixedPitch, row.face);
            QVERIFY2(info.pointSize() == 8, row.face);
            // A stand-in was found: the face itself is not installed.
            QVERIFY2(info.family() != row.face, row.face);
        }
        // The dialog template font is 8 points too.
        QCOMPARE(QFontInfo(quillon::DialogTemplateFont()).pointSize(), 8);
    }

    void unitsFollowTheFont()
    {
        // Two sizes show that the units scale with the font.
        for (int points : {8, 16}) {
            QWidget dialog;
            const QFont font = quillon::FaceFont("MS Shell Dlg", points);
            quillon::CDialogTemplate t(&dialog, font);
            const QFontMetrics metrics(font);
            // A line of the font is the vertical base unit.
            QCOMPARE(t.BaseY(), metrics.height());
            QVERIFY(t.BaseX() > 0);
            // Four horizontal units are one average character, eight vertical ones a line.
            QCOMPARE(t.X(4), t.BaseX());
            QCOMPARE(t.Y(8), t.BaseY());
            // Rounded: with a BaseX of 6, (278 * 6 + 2) / 4 = 1670 / 4 = 417 pixels.
            QCOMPARE(t.X(278), (278 * t.BaseX() + 2) / 4);
            // The template puts its font on the dialog.
            QCOMPARE(dialog.font(), font);

            // Place names the control after its id and sizes it from dialog units, so FindControl
            // finds it again by 1001.
            auto* edit = t.Place(new QLineEdit(&dialog), 1001, 56, 20, 215, 12);
            QCOMPARE(edit->objectName(), QString("1001"));
            QCOMPARE(edit->geometry(), t.Rect(56, 20, 215, 12));
            QCOMPARE(quillon::FindControl<QLineEdit>(&dialog, 1001), edit);
            // Neighbours meet exactly.
            QCOMPARE(t.Rect(0, 0, 10, 10).right() + 1, t.Rect(10, 0, 10, 10).left());
        }
    }
};

QUILLON_GUI_TEST(DialogTemplateTest)
#include "DialogTemplateTest.moc"
