/* Linker script of the phone's programs: an ELF image laid out as the PE
   image tools/ceimage writes from it. The image base is 0x00010000 and the
   first page holds the PE headers; every output section starts on a page
   (0x1000), so that an address minus the base is the section's RVA. Output
   sections that start on a page become one PE section each; one that does not
   (none here) would join the section before it.

   .idata comes last: it holds the import address slots, sorted so that each
   DLL's slots lie together and end in a zero word (see import_table.py), and
   the tool appends the import directory behind them in the same PE section.
   The entry symbol is given on the command line (-e). The image writer's
   tests link the same objects at another base (--defsym=__image_base=...)
   to check the fixups against a second link. */

SECTIONS
{
  . = (DEFINED(__image_base) ? __image_base : 0x00010000) + 0x1000;
  .text : {
    *(.text.startup .text.startup.*)
    *(.text .text.*)
    *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
  }

  . = ALIGN(0x1000);
  .rdata : {
    *(.rodata .rodata.* .constdata .constdata.*)
  }

  /* The constructor and destructor tables are writable sections in the
     objects: they go with the data, so .rdata stays read-only. */
  . = ALIGN(0x1000);
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    PROVIDE_HIDDEN(__preinit_array_start = .);
    KEEP(*(.preinit_array))
    PROVIDE_HIDDEN(__preinit_array_end = .);
    PROVIDE_HIDDEN(__init_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    PROVIDE_HIDDEN(__init_array_end = .);
    PROVIDE_HIDDEN(__fini_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*)))
    KEEP(*(.fini_array .dtors))
    PROVIDE_HIDDEN(__fini_array_end = .);
  }

  . = ALIGN(0x1000);
  .bss (NOLOAD) : {
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
  }

  . = ALIGN(0x1000);
  .idata : {
    *(SORT_BY_NAME(.idata.*))
  }

  /* The phone unwinds through .pdata, not through ARM's EHABI tables; the
     code is built without exceptions. */
  /DISCARD/ : {
    *(.ARM.exidx .ARM.exidx.* .ARM.extab .ARM.extab.*)
    *(.comment .note .note.*)
  }
}
