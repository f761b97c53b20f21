// Defines one global integer, zero at program start, and nothing else.
int cli_placeholder;
