#pragma once

// The demo database (db/demo_database.h): the tests find its names in
// testdb, beside the writer's.

#include "db/demo_database.h"
#include "support/db_builder.h"
