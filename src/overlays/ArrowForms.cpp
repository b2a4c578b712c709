/*
 * Keeps the fixed data of the eight arrow forms in one static table, clockwise from arrow_e. Each
 * form names its successor, and arrow_ne's successor is arrow_e, so the forms close into a ring.
 * The pointers handed out point into the table and stay valid for the whole program.
 */
#include "overlays/ArrowForms.h"

#include <iterator>

namespace qfm {

namespace {

// One row per form, clockwise; the one place the forms are listed.
constexpr ArrowFormInfo kForms[] = {
    {"arrow_e", {2625, 1815}, {120, 550, 1935, 720}, "arrow_se", "mnuClose_All", "clos", "closall", false, false},
    {"arrow_se", {3150, 3150}, {1320, 1080, 300, 720}, "arrow_s", "mnuClose_All", "clos", "closall", false, false},
    {"arrow_s", {1815, 2625}, {530, 600, 735, 720}, "arrow_sw", "mnuCloseAll", "clos", "closall", false, false},
    {"arrow_sw", {3150, 3150}, {1560, 1030, 300, 720}, "arrow_w", "mnuCloseAll", "clos", "closall", false, true},
    {"arrow_w", {2625, 1815}, {480, 570, 1935, 720}, "arrow_nw", "mnuClose_All", "clos", "closall", false, false},
    {"arrow_nw", {3150, 3150}, {1560, 1340, 300, 720}, "arrow_n", "mnuClose_All", "clos", "closall", false, true},
    {"arrow_n", {1815, 2625}, {550, 1080, 735, 720}, "arrow_ne", "mnuClose_All", "close", "close all", true, false},
    {"arrow_ne", {3150, 3150}, {1320, 1320, 300, 720}, "arrow_e", "mnuClose_All", "clos", "closall", false, false},
};

} // namespace

const ArrowFormInfo *FindArrowForm(const QString &name)
{
    // Linear search with an exact, case-sensitive match on the name; an unknown name gives
    // nullptr.
    for (const ArrowFormInfo &form : kForms)
        if (name == QLatin1String(form.name))
            return &form;
    return nullptr;
}

// count must not be null; it receives 8, the number of rows in the table.
const ArrowFormInfo *ArrowForms(int *count)
{
    *count = int(std::size(kForms));
    return kForms;
}

} // namespace qfm
