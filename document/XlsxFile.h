#pragma once
// Workbooks are written under a temporary name beside the target and moved into place once complete, so a
// write that fails half-way keeps whatever file was there before.
#include <QString>
#include <functional>
#include <xlsxwriter.h>

// fill adds the sheets; fail turns a reason into the caller's own exception and must throw. An exception from
// fill reaches the caller after the workbook has been released and the temporary file removed.
void WriteXlsxFile(const QString &fileName, const std::function<void(lxw_workbook *)> &fill,
                   const std::function<void(const QString &why)> &fail);
