#pragma once

// The demo database (suite/demo/demo_database.h): the tests find its names in
// testdb, beside the writer's.

#include "suite/demo/demo_database.h"
#include "support/db_builder.h"
