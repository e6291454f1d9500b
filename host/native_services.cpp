#include "native_services.h"

namespace wb {

void registerNativeServices()
{
    // The order is fixed so that a service that needs another finds it in place. On this desktop build the
    // library carries its own Qt implementation of each service and creates it on first use, so most steps
    // have nothing to hand over; they stay listed so the order is kept in one place when a platform needs one.
    //
    // 1. File picker: the library's QFileDialog-based image picker.
    // 2. Secure key store: the library's qtkeychain store (Secret Service on Linux, Keychain on macOS).
    // 3. Print dialog: the library's QPrintDialog over the PDF bytes.
    // 4. Screen geometry: the library reads QScreen and QCursor itself.
    // 5. Preference store: the library's QSettings, under the application's organisation and name.
    // 6. URL opener: the library calls QDesktopServices.
    // 7. Window controller: the library drives the window it is handed in HostServices; nothing about its size,
    //    place or title is set here.
}

} // namespace wb
