// Resumes the program after one of its waits (platform_web.cpp) with the
// wait's result. When the program ends during that resumption, emscripten
// ends it by throwing its ExitStatus out of the program, after the page has
// been told (Module.onExit): that is the normal end and goes no further.
// Anything else thrown is a fault and stays uncaught.
Module['resumeProgram'] = function (wakeUp, result) {
  try {
    wakeUp(result);
  } catch (e) {
    if (!(e instanceof ExitStatus)) throw e;
  }
};
