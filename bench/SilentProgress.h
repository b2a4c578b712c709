/*
 * Stands in for a progress window when none is wanted: text, folders and the finish and close
 * calls are dropped, while the maximum and value are kept, so callers that read them back get what
 * they set.
 */
#pragma once

#include "publish/IProgressWindow.h"

namespace qfm::bench {

/// A progress window that shows nothing.
class SilentProgress : public IProgressWindow {
  public:
    void showProgress(const QString &) override {}
    void setStatus(const QString &) override {}
    void setMaximum(int maximum) override { m_maximum = maximum; }
    int maximum() const override { return m_maximum; }
    void setValue(int value) override { m_value = value; }
    int value() const override { return m_value; }
    void setResultFolder(const QString &) override {}
    void finish() override {}
    void closeProgress() override {}

  private:
    // Both start at zero until set.
    int m_maximum = 0;
    int m_value = 0;
};

} // namespace qfm::bench
