#include "platform/runtime/os_version.h"

#include <QString>
#include <QSysInfo>

namespace korv {

std::string OsVersionText() {
  const QString product = QSysInfo::prettyProductName().simplified();
  const QString kernel = QSysInfo::kernelVersion().simplified();
  // Some systems already name the kernel version in the product name; saying
  // it twice would only confuse a support request.
  if (kernel.isEmpty() || product.contains(kernel)) {
    return product.toStdString();
  }
  if (product.isEmpty()) {
    return kernel.toStdString();
  }
  return (product + QLatin1Char(' ') + kernel).toStdString();
}

}  // namespace korv
