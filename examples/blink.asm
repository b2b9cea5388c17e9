; blink.asm - a timer-interrupt blinker for the simulated 68HC05 EVM (evmsim).
;
; The timer's output compare interrupts every 1 ms (500 counts of 2 us at the 2 MHz
; bus clock, 2000 bus cycles); its routine toggles PB0 and sets the next compare
; 500 counts on. The main loop sleeps in WAIT between interrupts. MS counts the
; interrupts (16 bits, high byte first).
;
; Run it with a trace of the pins: evmsim --load blink.mot --trace blink.vcd, then
; g in vok (blink.vok is the batch run); PB0 toggles every 2000 bus cycles.
;
; Written for sdas6808 (ASxxxx syntax) using HC05 instructions only;
; scripts/assemble-examples turns it into blink.mot.

        .area   BLINK (ABS)

PORTB   = 0x01                  ; port B data
DDRB    = 0x05                  ; port B direction: 1 = output
TCR     = 0x12                  ; timer control: OCIE is bit 6
TSR     = 0x13                  ; timer status: OCF is bit 6
OCRH    = 0x16                  ; output compare, high byte (a write holds compares off)
OCRL    = 0x17                  ; output compare, low byte (a write lets them go on)
TRH     = 0x18                  ; counter, high byte (a read keeps the low byte)
TRL     = 0x19                  ; counter, low byte
PERIOD  = 500                   ; counts of 4 bus cycles between toggles
MS      = 0x0080                ; interrupts so far
TEMP    = 0x0082                ; ADDOCR's high byte while it adds the low

        .org    0x0100          ; the PC at power-up
START:  rsp
        sei
        clr     *MS
        clr     *MS+1
        bclr    #0,*PORTB        ; PB0 low, then an output
        bset    #0,*DDRB
        lda     *TRH            ; the first compare PERIOD counts from now
        ldx     *TRL
        bsr     ADDOCR
        lda     #0x40           ; OCIE: interrupt on OCF
        sta     *TCR
        cli
LOOP:   wait                    ; sleep until the next interrupt
        bra     LOOP

; ADDOCR: OCR = X:A (low byte in X) + PERIOD, written high byte first; the TSR read
; before the low byte arms OCF's clearing, which the OCRL write completes.
ADDOCR: sta     *TEMP
        txa
        add     #<PERIOD
        tax
        lda     *TEMP
        adc     #>PERIOD
        sta     *OCRH
        lda     *TSR
        stx     *OCRL
        rts

; TIMER: the output compare interrupt: toggle PB0, count, compare again PERIOD on.
TIMER:  lda     *PORTB
        eor     #0x01
        sta     *PORTB
        inc     *MS+1
        bne     NEXT
        inc     *MS
NEXT:   lda     *OCRH
        ldx     *OCRL
        bsr     ADDOCR
        rti

        .org    0x1FF8          ; timer vector
        .dw     TIMER
