/*
 * The resize dialog builds two size frames (each a box and a bar), a group of method options, the
 * aspect check box and OK/Cancel. Each user edit goes into `ResizeChoice`. `refresh` then writes
 * the choice's ranges and sizes back into the bars and boxes with the bars' signals blocked, so
 * rewriting them does not call the handlers again. Callers construct the dialog, call
 * `InitTheForm`, run it and read `GetResults`, as `ResizeDialogRunner::ask` does.
 */
#include "capture/frmResize.h"

#include "capture/IResizeDialog.h"
#include "core/AppState.h"
#include "core/windows/WindowProcedures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qfm {

namespace {

// The box and bar come back through the reference parameters, so the caller's members are set as
// the frame is built.
QGroupBox *sizeFrame(QWidget *parent, const char *name, QLineEdit *&box, const char *boxName, QScrollBar *&bar,
                     const char *barName)
{
    auto *frame = new QGroupBox(parent);
    frame->setObjectName(QLatin1String(name));
    box = new QLineEdit(frame);
    box->setObjectName(QLatin1String(boxName));
    box->setFixedWidth(48);
    bar = new QScrollBar(Qt::Horizontal, frame);
    bar->setObjectName(QLatin1String(barName));
    bar->setSingleStep(10);
    bar->setPageStep(100);
    auto *layout = new QHBoxLayout(frame);
    layout->addWidget(box);
    layout->addWidget(bar, 1);
    return frame;
}

QRadioButton *option(QWidget *parent, const char *name)
{
    auto *button = new QRadioButton(QLatin1String(name), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

frmResize::frmResize(AppState &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmResize"));
    setModal(true);
    Frame1 = sizeFrame(this, "Frame1", Value1Box, "Value1Box", Value1Bar, "Value1Bar");
    Frame2 = sizeFrame(this, "Frame2", Value2Box, "Value2Box", Value2Bar, "Value2Bar");
    Frame3 = new QGroupBox(QStringLiteral("Type"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Resize = option(Frame3, "Resize");
    Resample = option(Frame3, "Resample");
    Bicubic = option(Frame3, "Bicubic");
    auto *types = new QVBoxLayout(Frame3);
    for (QRadioButton *button : {Resize, Resample, Bicubic})
        types->addWidget(button);
    AspectRatioBox = new QCheckBox(QStringLiteral("Maintain &Aspect-Ratio"), this);
    AspectRatioBox->setObjectName(QStringLiteral("AspectRatioBox"));
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(Frame1, 0, 0, 1, 2);
    grid->addWidget(Frame2, 1, 0, 1, 2);
    grid->addWidget(Frame3, 2, 0);
    grid->addWidget(AspectRatioBox, 2, 1, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The design size divided by 15: 303 x 276 pixels.
    resize(4545 / 15, 4140 / 15);

    // `textEdited` fires only on user typing, not on `setText`, so `refresh` writing the boxes
    // does not come back here.
    connect(Value1Box, &QLineEdit::textEdited, this, [this] { boxEdited(true); });
    connect(Value2Box, &QLineEdit::textEdited, this, [this] { boxEdited(false); });
    // `valueChanged` also fires on `setValue`, which is why `refresh` blocks both bars.
    connect(Value1Bar, &QScrollBar::valueChanged, this, [this] { barMoved(true); });
    connect(Value2Bar, &QScrollBar::valueChanged, this, [this] { barMoved(false); });
    // Refreshing after a change of the lock lets both sizes show what the choice now holds.
    connect(AspectRatioBox, &QCheckBox::toggled, this, [this](bool keep) {
        m_choice.setKeepAspect(keep);
        refresh();
    });
    // Toggling fires for the option switched off as well, so only the one turned on sets the
    // method.
    connect(Resize, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_choice.setMethod(ResizeChoice::Method::Plain);
    });
    connect(Resample, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_choice.setMethod(ResizeChoice::Method::Resample);
    });
    connect(Bicubic, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_choice.setMethod(ResizeChoice::Method::Bicubic);
    });
    connect(OK, &QPushButton::clicked, this, &frmResize::okClicked);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Status frmResize::InitTheForm(int kind, double pictureWidth, double pictureHeight, double regionWidth,
                              double regionHeight, int pictureAttribute)
{
    // Reset so that an OK from an earlier run is not reported again.
    m_okFlag = false;
    if (kind != 0 && kind != 1)
        return Status::failure(QStringLiteral("Only a selected region or the whole picture can be resized here."));
    // For the whole picture the region is the picture, so the region arguments are ignored.
    if (kind == 0) {
        regionWidth = pictureWidth;
        regionHeight = pictureHeight;
    }
    // A failed `init` returns before any widget changes.
    if (const Status ready = m_choice.init(pictureWidth, pictureHeight, regionWidth, regionHeight); !ready)
        return ready;
    m_pictureAttribute = pictureAttribute;
    setWindowTitle(m_app.GetLangText(QStringLiteral("rsze")));
    Frame1->setTitle(QStringLiteral("Width"));
    Frame2->setTitle(QStringLiteral("Height"));
    {
        const QSignalBlocker blockAspect(AspectRatioBox);
        const QSignalBlocker blockResize(Resize);
        AspectRatioBox->setChecked(true);
        Resize->setChecked(true);
    }
    refresh();
    CenterForm(this);
    return Status::success();
}

void frmResize::GetResults(bool &confirmed, int &width, int &height, int &method) const
{
    confirmed = m_okFlag;
    // The sizes come from the bars, which clamp to their range, not from the boxes' text.
    width = Value1Bar->value();
    height = Value2Bar->value();
    // The method code depends on the attribute given to `InitTheForm`, which the runner passes as
    // 0.
    method = m_choice.methodCode(m_pictureAttribute);
}

void frmResize::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Value1Box->setFocus();
}

// An invalid entry only warns and leaves the box as typed. An applied one refreshes every control
// except the box being typed in, so its text and cursor stay. Empty or out-of-range entries change
// nothing.
void frmResize::boxEdited(bool widthBox)
{
    QLineEdit *box = widthBox ? Value1Box : Value2Box;
    const ResizeChoice::Typed typed = widthBox ? m_choice.typeWidth(box->text()) : m_choice.typeHeight(box->text());
    if (typed == ResizeChoice::Typed::Invalid) {
        m_app.reporter->show(QStringLiteral("Input Error!"), MessageReporter::Kind::Warning);
        return;
    }
    if (typed == ResizeChoice::Typed::Applied)
        refresh(box);
}

void frmResize::barMoved(bool widthBar)
{
    if (widthBar)
        m_choice.setWidth(Value1Bar->value());
    else
        m_choice.setHeight(Value2Bar->value());
    // Refreshing both bars lets a locked aspect carry a moved width over to the height.
    refresh();
}

void frmResize::refresh(const QLineEdit *keep)
{
    const QSignalBlocker block1(Value1Bar);
    const QSignalBlocker block2(Value2Bar);
    // Ranges must be set before values. Otherwise a new width such as 500 would be clamped by an
    // old maximum such as 100.
    Value1Bar->setRange(m_choice.widthMinimum(), m_choice.widthMaximum());
    Value2Bar->setRange(m_choice.heightMinimum(), m_choice.heightMaximum());
    Value1Bar->setValue(m_choice.width());
    Value2Bar->setValue(m_choice.height());
    if (keep != Value1Box)
        Value1Box->setText(QString::number(m_choice.width()));
    if (keep != Value2Box)
        Value2Box->setText(QString::number(m_choice.height()));
}

void frmResize::okClicked()
{
    // Both boxes are checked together, and only an applied result closes the dialog. Empty or
    // out-of-range input leaves it open without a message.
    switch (m_choice.accept(Value1Box->text(), Value2Box->text())) {
    case ResizeChoice::Typed::Applied:
        m_okFlag = true;
        accept();
        break;
    case ResizeChoice::Typed::Invalid:
        m_app.reporter->show(QStringLiteral("Input Error!"), MessageReporter::Kind::Warning);
        break;
    case ResizeChoice::Typed::Empty:
    case ResizeChoice::Typed::OutOfRange:
        break;
    }
}

// The dialog lives on the stack with the owner as its parent. If `InitTheForm` fails, the error is
// shown and a default-constructed Result is returned.
IResizeDialog::Result ResizeDialogRunner::ask(int kind, const QSize &picture, const QSize &region)
{
    frmResize dialog(m_app, m_owner);
    Result result;
    if (const Status ready = dialog.InitTheForm(kind, picture.width(), picture.height(), region.width(),
                                                region.height(), 0);
        !ready) {
        m_app.reporter->show(ready.message(), MessageReporter::Kind::Error);
        return result;
    }
    dialog.exec();
    // Results are read after Cancel as well, when `confirmed` stays false.
    dialog.GetResults(result.confirmed, result.width, result.height, result.method);
    return result;
}

} // namespace qfm
