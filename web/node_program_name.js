// Started by node, the program is called by its own name, as a command found on PATH
// is, whatever the path of its script: the banner and the information file's Arg000
// say "kavlo-validate", as the native build's do when run that way.
Module['thisProgram'] = 'kavlo-validate';
