#pragma once

#include <QString>

// The throwaway PostgreSQL cluster that ctest starts for the tests that ask for it
// (quorvane_test_uses_server in tests/CMakeLists.txt). Tests reach no other server: without that
// cluster these return empty text, with the reason as a warning, and the caller fails.

// The libpq URL of the cluster's postgres database, as superuser quorvane.
QString testServerUrl();

// Drops the database of this name if it exists (even while connected to) and creates it empty; returns
// its URL. Test programs run in parallel on the same cluster, so each uses names of its own.
QString freshTestDatabase(const QString& name);

// Drops the database of this name, if it exists, even while connected to.
void dropTestDatabase(const QString& name);
