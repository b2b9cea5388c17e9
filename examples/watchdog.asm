; watchdog.asm - the COP watchdog catching a loop that hangs, for the simulated 68HC05 EVM
; (evmsim).
;
; The program turns the programmable COP on (PCOPE, CM1:CM0 = 00: a time-out 2^15 bus
; cycles, 16.384 ms at 2 MHz, after the last service), then services it 20 times, about
; a millisecond apart, toggling PB0 as each service ends. Then it hangs in HANG, the bug
; the watchdog is there to find: nothing services the COP any more, and 16.384 ms after
; the last service the COP resets the part.
;
; With evmsim --reset-runs the part runs its reset vector, as it would without the
; monitor: START sees COPF set in COPCR, drives PB1 low and waits in WOKE. Without
; --reset-runs the monitor reports the reset instead: "COP RESET", and the register
; line with the PC in HANG.
;
; Run it: evmsim --link /tmp/evm --reset-runs --trace watchdog.vcd --load watchdog.mot,
; then g in vok; the trace shows the reset 16.384 ms after PB0's last toggle: PB0 goes
; high as the reset makes it an input again, and PB1 falls just after.
;
; Written for sdas6808 (ASxxxx syntax) using HC05 instructions only;
; scripts/assemble-examples turns it into watchdog.mot.

        .area   WATCHDOG (ABS)

PORTB   = 0x01                  ; port B data
DDRB    = 0x05                  ; port B direction
COPRST  = 0x1D                  ; COP service: $55, then $AA
COPCR   = 0x1E                  ; COP control: COPF is bit 4, PCOPE bit 2, CM1:CM0 bits 1-0
COUNT   = 0x0080                ; services done

        .org    0x0100          ; the PC at power-up, and the reset vector's
START:  rsp
        brclr   #4,*COPCR,COLD  ; COPF: was the last reset the COP's? (the read clears it)
        bclr    #1,*PORTB       ; it was: PB1 low
        bset    #1,*DDRB
WOKE:   bra     WOKE

COLD:   lda     #0x04           ; PCOPE, the shortest time-out
        sta     *COPCR
        bset    #0,*DDRB        ; PB0 an output, low
        clr     *COUNT
LOOP:   lda     #0x55           ; service the COP
        sta     *COPRST
        lda     #0xAA
        sta     *COPRST
        lda     *PORTB          ; PB0 toggles 9 bus cycles after the service
        eor     #0x01
        sta     *PORTB
        clrx                    ; about 1 ms: 256 rounds of decx, bne (6 bus cycles)
DELAY:  decx
        bne     DELAY
        inc     *COUNT
        lda     *COUNT
        cmp     #20
        bne     LOOP
HANG:   bra     HANG            ; the bug: no more service

        .org    0x1FFE          ; the reset vector
        .dw     START
