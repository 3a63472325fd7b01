// Kept apart from error_texts.cpp so that the table logic links without the path helpers.
#include "infra/errors/error_texts.h"
#include "infra/files/app_paths.h"

void LoadErrorTables() {
  LoadErrorTablesFrom(AppDir() + "RQerrors.ini", AppDir() + AppExeBaseName() + ".errors.ini");
}
