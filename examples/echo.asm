; echo.asm - an SCI echo for the simulated 68HC05 EVM (evmsim).
;
; The SCI runs at 9600 baud (BAUD = $30: a prescaler of 13 and a divider of 1 give
; 2 MHz / (16 x 13) = 9615 baud, 208 bus cycles a bit). Each byte that arrives raises
; the SCI interrupt; its routine reads the byte (SCSR, then SCDR, which clears RDRF),
; waits for TDRE and sends it back. COUNT counts the bytes, LOST the bytes that came
; with OR set (one or more after them was lost while they waited unread), each 16 bits,
; high byte first. The main loop sleeps in WAIT between interrupts.
;
; DELAY makes the routine slow on purpose: after each byte it spins DELAY times 256
; rounds of 6 bus cycles (768 us at 2 MHz each), so that bytes sent back to back find the
; receiver full. START leaves it as it is (0 at power-up); set it with mm before g.
;
; Run it with the SCI's line open: evmsim --sci /tmp/sci --load echo.mot, then g in
; vok (echo.vok is the batch run); what you type on /tmp/sci comes back.
;
; Written for sdas6808 (ASxxxx syntax) using HC05 instructions only;
; scripts/assemble-examples turns it into echo.mot.

        .area   ECHO (ABS)

BAUD    = 0x0D                  ; SCI baud rate
SCCR2   = 0x0F                  ; SCI control 2: RIE is bit 5, TE bit 3, RE bit 2
SCSR    = 0x10                  ; SCI status: TDRE is bit 7, RDRF bit 5, OR bit 3
SCDR    = 0x11                  ; SCI data
COUNT   = 0x0080                ; bytes echoed
LOST    = 0x0082                ; bytes that came with OR set
DELAY   = 0x0084                ; the routine's slowness (0: none)

        .org    0x0100          ; the PC at power-up
START:  rsp
        sei
        clr     *COUNT
        clr     *COUNT+1
        clr     *LOST
        clr     *LOST+1
        lda     #0x30           ; 9600 baud
        sta     *BAUD
        lda     #0x2C           ; RIE, TE, RE
        sta     *SCCR2
        cli
LOOP:   wait                    ; sleep until a byte comes
        bra     LOOP

; SCI: the receive interrupt: take the byte, send it back once the transmitter has room.
SCI:    lda     *SCSR           ; arms the clearing of RDRF and OR
        bit     #0x08
        beq     TAKE
        inc     *LOST+1
        bne     TAKE
        inc     *LOST
TAKE:   lda     *SCDR           ; clears them
WAITTX: brclr   #7,*SCSR,WAITTX ; TDRE: room for the byte
        sta     *SCDR
        inc     *COUNT+1
        bne     SLOWER
        inc     *COUNT
SLOWER: lda     *DELAY
        beq     DONE
SLOW:   clrx                    ; 256 rounds of decx, bne
SPIN:   decx
        bne     SPIN
        deca
        bne     SLOW
DONE:   rti

        .org    0x1FF6          ; SCI vector
        .dw     SCI
