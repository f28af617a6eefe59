#pragma once

#include <QString>

// The tests' own PostgreSQL server, started by ctest (QUORVANE_TEST_SERVER_DIR names its folder).
QString testServerUrl();
// A new, empty database of that name on the tests' server (any old one dropped first); its URL.
QString freshTestDatabase(const QString& name);
void dropTestDatabase(const QString& name);
