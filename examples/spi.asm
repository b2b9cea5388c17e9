; spi.asm - an SPI EEPROM's read command from the SPI master, for the simulated 68HC05
; EVM (evmsim).
;
; The SPI runs as master in clock mode 0 (CPOL 0, CPHA 0) at fOP / 2, MSB first. PC0 is
; the EEPROM's chip select, low for the command: READ ($03), the address $0010 high
; byte first, then four bytes of $00 that clock the data out of the EEPROM, stored at
; DATA ($0080-$0083). Then SWI returns to the monitor.
;
; The EEPROM is whatever is at the other end of the SPI's line: each byte the master
; shifts out goes there, and each byte shifted in is the next byte that end has sent
; ($FF when none waits, as from a bus nobody drives). Run it:
;
;   evmsim --link /tmp/evm --spi /tmp/spi --trace spi.vcd --load spi.mot &
;   printf '\377\377\377\022\064\126\170' > /tmp/spi   # the EEPROM's answer
;   vok /tmp/evm                                        # then g, and md 80 83
;
; and read the frames back with sigrok's SPI decoder:
;   sigrok-cli -I vcd -i spi.vcd -P spi:clk=PD4:mosi=PD3:miso=PD2:cs=PC0
;
; Written for sdas6808 (ASxxxx syntax) using HC05 instructions only;
; scripts/assemble-examples turns it into spi.mot.

        .area   SPI (ABS)

PORTC   = 0x02                  ; port C data: PC0 is the chip select
DDRC    = 0x06                  ; port C direction
SPCR    = 0x0A                  ; SPI control: SPE is bit 6, MSTR bit 4
SPSR    = 0x0B                  ; SPI status: SPIF is bit 7
SPDR    = 0x0C                  ; SPI data
DATA    = 0x0080                ; the four bytes read

        .org    0x0100          ; the PC at power-up
START:  rsp
        bset    #0,*PORTC       ; chip select high (idle), then an output
        bset    #0,*DDRC
        lda     #0x50           ; SPE, MSTR, mode 0, fOP / 2
        sta     *SPCR
        bclr    #0,*PORTC       ; select the EEPROM
        lda     #0x03           ; READ
        bsr     XFER
        lda     #0x00           ; the address, high byte first
        bsr     XFER
        lda     #0x10
        bsr     XFER
        clrx
READ:   clra                    ; a byte of $00 clocks out a byte of data
        bsr     XFER
        sta     *DATA,x
        incx
        cpx     #4
        bne     READ
        bset    #0,*PORTC       ; deselect
        swi

; XFER: shifts A out and the byte shifted in into A.
XFER:   sta     *SPDR           ; starts the transfer
WAITF:  brclr   #7,*SPSR,WAITF  ; SPIF: the byte is done (this read arms its clearing)
        lda     *SPDR           ; the byte shifted in; clears SPIF
        rts
