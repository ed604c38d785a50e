// Placed before Qt's own headers on the include path of the libraries that
// must build without QtWidgets (host, store, core, documents and each module's
// logic/ folder): every QtWidgets
// header includes this one first, so a widget include there stops the build.
#error "This library builds without QtWidgets: widgets belong in frame/ or in a module screen."
