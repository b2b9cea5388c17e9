; echo.asm - an SCI echo for the simulated 68HC05 EVM (evmsim).
;
; The SCI runs at 9600 baud (BAUD = $30: a prescaler of 13 and a divider of 1 give
; 2 MHz / (16 x 13) = 9615 baud, 208 bus cycles a bit). Each byte that arrives raises
; the SCI interrupt; its routine reads the byte (SCSR, then SCDR, which clears RDRF),
; waits for TDRE and sends it back. COUNT counts the bytes (16 bits, high byte first),
; LOST the characters the receiver lost while one was still unread (OR).
; The main loop sleeps in WAIT between interrupts.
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
LOST    = 0x0082                ; overruns seen

        .org    0x0100          ; the PC at power-up
START:  rsp
        sei
        clr     *COUNT
        clr     *COUNT+1
        clr     *LOST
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
        inc     *LOST
TAKE:   lda     *SCDR           ; clears them
WAITTX: brclr   #7,*SCSR,WAITTX ; TDRE: room for the byte
        sta     *SCDR
        inc     *COUNT+1
        bne     DONE
        inc     *COUNT
DONE:   rti

        .org    0x1FF6          ; SCI vector
        .dw     SCI
