/*
 * Stands in for the main window in shelf command tests and records only the addresses of shown
 * pages in `pages`. Every other request is either ignored or gets a fixed answer: no address
 * entries, and every menu item reports as enabled.
 */
#pragma once

#include "mainwin/IShelfTreeHost.h"

#include <QString>
#include <QStringList>

namespace qfm::test {

/// Records what the commands ask of the main window: the pages shown.
class RecordingTreeHost : public IShelfTreeHost {
public:
    void showPage(const QString &address) override { pages << address; }
    // Returns the most recently shown address, or an empty string before any page was shown.
    QString shownAddress() const override { return pages.isEmpty() ? QString() : pages.last(); }
    void showBrowser() override {}
    QStringList addressEntries() const override { return {}; }
    void addAddressEntry(const QString &) override {}
    // Always true, so a command is never held back by menu state.
    bool isMenuItemEnabled(const QString &) const override { return true; }
    void setMenuItemEnabled(const QString &, bool) override {}
    void setMenuItemVisible(const QString &, bool) override {}
    void popupMenu(const QString &, const QPoint &) override {}
    void deleteSelected() override {}
    void importZip(const QString &) override {}

    QStringList pages;
};

} // namespace qfm::test
