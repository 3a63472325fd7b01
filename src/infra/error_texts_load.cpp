// Kept apart from error_texts.cpp so that the table logic links without the path helpers.
#include "infra/app_paths.h"
#include "infra/error_texts.h"

void LoadErrorTables() {
  LoadErrorTablesFrom(AppDir() + "RQerrors.ini", AppDir() + AppExeBaseName() + ".errors.ini");
}
