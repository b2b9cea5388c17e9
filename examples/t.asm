; t.asm - demo program for the simulated 68HC05 EVM (evmsim).
;
; Copies the IEEE single-precision constant 1.5 ($3FC00000) from the program into
; VALUE and RESULT in RAM, then doubles RESULT three times by adding one to its
; exponent, so that RESULT ends as 12.0 ($41400000). COUNT counts the doublings.
; The program ends with SWI, which returns to the monitor; g runs it again.
;
; Things to try from vok: br loop, g start, fdat result, md value, t, p, rd,
; dfto 2.5 result (then p: the next doubling gives 5.0).
;
; Written for sdas6808 (ASxxxx syntax) using HC05 instructions only;
; scripts/assemble-examples turns it into t.mot, t.sym and t.rst.

        .area   DEMO (ABS)

VALUE   = 0x0080                ; IEEE single: 1.5 as copied
RESULT  = 0x0084                ; IEEE single: doubled in place
COUNT   = 0x0088                ; doublings done so far

        .org    0x0100          ; the PC at power-up
START:  rsp
        ldx     #4              ; copy the four bytes of ONEHALF, last first
COPY:   lda     ONEHALF-1,x
        sta     VALUE-1,x
        sta     RESULT-1,x
        decx
        bne     COPY
        clr     *COUNT
LOOP:   bsr     DOUBLE          ; RESULT = 2 * RESULT
        inc     *COUNT
        lda     *COUNT
        cmp     #3
        bne     LOOP
DONE:   swi                     ; back to the monitor
        bra     START

; DOUBLE: RESULT = 2 * RESULT for a normal number. The exponent is bits 30-23 of the
; word, so adding one to it adds $80 to the second byte, carrying into the first.
DOUBLE: lda     *RESULT+1
        add     #0x80
        sta     *RESULT+1
        lda     *RESULT
        adc     #0
        sta     *RESULT
        rts

ONEHALF: .db    0x3F, 0xC0, 0x00, 0x00  ; 1.5
