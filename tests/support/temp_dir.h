#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wb::test {

// A fresh data directory per test, removed afterwards.
class TempDir
{
public:
    TempDir() { EXPECT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace wb::test
