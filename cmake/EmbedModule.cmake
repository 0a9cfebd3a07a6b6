# Writes the source that puts a module's bytes into the program (run by the
# build with MODULE, NAME and OUTPUT). The bytes come in through .incbin,
# which compiler caches do not see: the module's hash is compiled in too, so
# that a changed module makes a changed source.
file(SHA256 ${MODULE} hash)
file(WRITE ${OUTPUT}
  "// Made by the build: the bytes of the module ${NAME}.\n"
  "__asm__(\".section .rodata.${NAME},\\\"a\\\"\\n\"\n"
  "        \".balign 16\\n.globl ${NAME}_begin\\n${NAME}_begin:\\n\"\n"
  "        \".incbin \\\"${MODULE}\\\"\\n\"\n"
  "        \".globl ${NAME}_end\\n${NAME}_end:\\n.previous\\n\");\n"
  "extern \"C\" __attribute__((used)) const char ${NAME}_sha256[] = \"${hash}\";\n")
