/* The module resources of one program or library: the resource directory
   file IXO_RESOURCE_FILE (container layout) linked in under the symbols
   that the Win32 stand-in's FindResourceW reads (src/win32/module_resources.h).
   Added to a target by ixo_module_resources() in CMakeLists.txt. */
__asm__(
    ".section .rodata\n"
    ".balign 4\n"
    ".globl ixoResourceDirectory\n"
    "ixoResourceDirectory:\n"
    ".incbin \"" IXO_RESOURCE_FILE "\"\n"
    "1:\n"
    ".balign 4\n"
    ".globl ixoResourceDirectorySize\n"
    "ixoResourceDirectorySize:\n"
    ".long 1b - ixoResourceDirectory\n"
    ".previous\n");
