// JavaScript the program links with (em++ --js-library).
mergeInto(LibraryManager.library, {
  // SDL's Web Audio callback calls into the program through dynCall, which this Emscripten
  // includes only when something asks for it.
  skybus_keep_dyncall__deps: ["$dynCall"],
  skybus_keep_dyncall: function () {},
});
