/*
 * A dialog with one spin box for the red-eye threshold, limited to 0 to 255 and starting at the
 * current setting. OK passes the value to applyRedeyeThreshold. A failed Status is shown as an
 * error and keeps the dialog open; success accepts it.
 */
#include "core/windows/frmGetNum.h"

#include "core/ProgramOptions.h"
#include "core/windows/FormTranslator.h"
#include "core/windows/WindowProcedures.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qfm {

frmGetNum::frmGetNum(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmGetNum"));
    setWindowTitle(QStringLiteral("getnum"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    CSSpin1 = new QSpinBox(this);
    CSSpin1->setObjectName(QStringLiteral("CSSpin1"));
    CSSpin1->setRange(0, 255);
    // OK is the default button, so Enter in the spin box presses it.
    const OkCancelRow okCancel = MakeOkCancelRow(this, true);
    btnOK = okCancel.ok;
    btnCancel = okCancel.cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CSSpin1);
    layout->addLayout(okCancel.row);

    connect(btnOK, &QPushButton::clicked, this, &frmGetNum::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Translation runs once every captioned widget exists, so the id captions "ok", "cncl" and
    // "getnum" can all be replaced.
    TranslateForm(this, m_app.LangTexts);
    CSSpin1->setValue(m_app.settings.redeyeThreshold);
}

void frmGetNum::btnOK_Click()
{
    if (const Status saved = applyRedeyeThreshold(m_app, CSSpin1->value()); !saved) {
        m_app.reporter->show(saved.message(), MessageReporter::Kind::Error);
        return;
    }
    accept();
}

} // namespace qfm
