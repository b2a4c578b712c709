#pragma once

#include <QRect>
#include <QSize>
#include <QString>

namespace qfm {

/// What sets one arrow form apart from the others. Sizes are in twips.
struct ArrowFormInfo {
    const char *name;          // the form's name, also the window's object name
    QSize clientTwips;
    QRect labelTwips;          // the label `text1`
    const char *successor;     // the next form clockwise
    const char *closeAllItem;  // the object name of the close-all menu item
    const char *closeId;       // message ids of the close items
    const char *closeAllId;
    bool yieldsInKeysAndRotation;   // serves pending events before the key rule and between unload and show
    bool showsSuccessorFirst;       // shows the rotated arrow before unloading itself
};

/// The form of that name, or nullptr.
const ArrowFormInfo *FindArrowForm(const QString &name);

/// The eight forms, clockwise from `arrow_e`.
const ArrowFormInfo *ArrowForms(int *count);

} // namespace qfm
