// Writes the receipt jobs of jobview's encoder tests, once, with three independent
// open-source ESC/POS encoders, and beside each job the lines zbarimg must read from its
// picture (the data each barcode was given), its text lines, and how many logos it centres.
//
//   cd jobview/testdata/encoders && npm install && node make_fixtures.js
'use strict';
const fs = require('fs');

// The logo: 96 x 48 dots, a 4-dot frame around a checkerboard of 8-dot squares. The test
// draws the same pattern and finds it dot for dot in the picture.
const LOGO_WIDTH = 96;
const LOGO_HEIGHT = 48;
function logoBlack(x, y) {
  const frame = x < 4 || y < 4 || x >= LOGO_WIDTH - 4 || y >= LOGO_HEIGHT - 4;
  return frame || ((x >> 3) + (y >> 3)) % 2 === 1;
}
function logoRgba() {
  const data = Buffer.alloc(LOGO_WIDTH * LOGO_HEIGHT * 4);
  for (let y = 0; y < LOGO_HEIGHT; y++) {
    for (let x = 0; x < LOGO_WIDTH; x++) {
      const v = logoBlack(x, y) ? 0 : 255;
      data.set([v, v, v, 255], (y * LOGO_WIDTH + x) * 4);
    }
  }
  return data;
}

// Code 128 data as GS k 73 takes it: code set C bytes are digit pairs.
function pairs(digits) {
  let out = '';
  for (let i = 0; i < digits.length; i += 2) out += String.fromCharCode(Number(digits.substr(i, 2)));
  return out;
}

function write(name, bytes, expect) {
  fs.writeFileSync(`${name}.bin`, Buffer.from(bytes));
  fs.writeFileSync(`${name}.expect`, expect.join('\n') + '\n');
  console.log(`${name}.bin: ${bytes.length} bytes`);
}

// @point-of-sale/receipt-printer-encoder: text in four code pages, Code 128 in each code
// set, EAN-13, QR, and the logo as ESC * stripes and as GS v 0, centred.
function receiptPrinterEncoder() {
  const ReceiptPrinterEncoder = require('@point-of-sale/receipt-printer-encoder');
  const ImageData = require('@canvas/image-data');
  const logo = new ImageData(new Uint8ClampedArray(logoRgba()), LOGO_WIDTH, LOGO_HEIGHT);
  const e = new ReceiptPrinterEncoder({ printerModel: 'epson-tm-t20iii' });
  e.initialize()
      .codepage('cp437').line('Caf\u00e9 \u00bd \u03b1 \u00df')
      .codepage('cp858').line('Preis 5 \u20ac, Gr\u00f6\u00dfe')
      .codepage('cp737').line('\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1')
      .codepage('cp866').line('\u041f\u0440\u0438\u0432\u0435\u0442')
      .align('center')
      .barcode('{AABC-12', 'code128', { height: 60, text: 'none' })
      .barcode('{Bshop-42{{x}', 'code128', { height: 60, text: 'none' })
      .barcode('{C' + pairs('20261218'), 'code128', { height: 60, text: 'none' })
      .barcode('{BNo.{C' + pairs('1234') + '{AEND', 'code128', { height: 60, text: 'none' })
      .barcode('4006381333931', 'ean13', { height: 60, text: 'none' })
      .qrcode('https://example.com/receipt/1', { size: 4 })
      .image(logo, LOGO_WIDTH, LOGO_HEIGHT, 'threshold', 128)
      .newline()
      .image(logo, { width: LOGO_WIDTH, height: LOGO_HEIGHT, algorithm: 'threshold', mode: 'raster' })
      .cut();
  return e.encode();
}

// node-thermal-printer: text in three code pages, Code 128 (it opens code set B; the data
// switches), EAN-13, QR, and the logo as GS v 0, centred.
async function nodeThermalPrinter() {
  const { ThermalPrinter, PrinterTypes } = require('node-thermal-printer');
  const { PNG } = require('pngjs');
  const printer = new ThermalPrinter({ type: PrinterTypes.EPSON, interface: 'tcp://127.0.0.1:9' });
  const png = new PNG({ width: LOGO_WIDTH, height: LOGO_HEIGHT });
  logoRgba().copy(png.data);
  printer.setCharacterSet('PC858_EURO');
  printer.println('Summe 12,50 \u20ac');
  printer.setCharacterSet('PC866_CYRILLIC2');
  printer.println('\u0421\u043f\u0430\u0441\u0438\u0431\u043e');
  printer.setCharacterSet('WPC1253_GREEK');
  printer.println('\u0395\u03c5\u03c7\u03b1\u03c1\u03b9\u03c3\u03c4\u03ce');
  printer.alignCenter();
  printer.code128('till-7', { height: 60, width: 2 });
  printer.newLine();
  printer.code128('{C' + pairs('987654'), { height: 60, width: 2 });
  printer.newLine();
  printer.code128('{AQ{S' + 'q' + '{C' + pairs('00'), { height: 60, width: 2 });
  printer.newLine();
  printer.printBarcode('5901234123457', 67, { height: 60, width: 2 });
  printer.newLine();
  printer.printQR('https://example.com/receipt/2', { cellSize: 4 });
  printer.newLine();
  await printer.printImageBuffer(PNG.sync.write(png));
  printer.cut();
  return printer.getBuffer();
}

// escpos-buffer: text in two code pages, QR, and the logo as ESC * stripes (it feeds with
// ESC J 0 after each), centred. It has no linear barcodes.
async function escposBuffer() {
  const { Printer, InMemory, Align, Image } = require('escpos-buffer');
  const { Threshold } = require('escpos-buffer/dist/graphics/filter');
  const connection = new InMemory();
  const printer = await Printer.CONNECT('TM-T20', connection);
  await printer.setCodepage('cp850');
  await printer.writeln('Ma\u00e7\u00e3 R$ 5,00');
  await printer.setCodepage('cp852');
  await printer.writeln('Za\u017c\u00f3\u0142\u0107');
  await printer.setAlignment(Align.Center);
  await printer.qrcode('https://example.com/receipt/3', 4);
  await printer.feed(1);
  await printer.draw(new Image({ data: logoRgba(), width: LOGO_WIDTH, height: LOGO_HEIGHT }, new Threshold()));
  await printer.feed(2);
  return connection.buffer();
}

async function main() {
  write('receipt_printer_encoder', receiptPrinterEncoder(), [
    'logos 2 centred',
    'TEXT:Caf\u00e9 \u00bd \u03b1 \u00df', 'TEXT:Preis 5 \u20ac, Gr\u00f6\u00dfe',
    'TEXT:\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1', 'TEXT:\u041f\u0440\u0438\u0432\u0435\u0442',
    'CODE-128:ABC-12', 'CODE-128:shop-42{x}', 'CODE-128:20261218', 'CODE-128:No.1234END',
    'EAN-13:4006381333931', 'QR-Code:https://example.com/receipt/1',
  ]);
  write('node_thermal_printer', await nodeThermalPrinter(), [
    'logos 1 centred',
    'TEXT:Summe 12,50 \u20ac', 'TEXT:\u0421\u043f\u0430\u0441\u0438\u0431\u043e',
    'TEXT:\u0395\u03c5\u03c7\u03b1\u03c1\u03b9\u03c3\u03c4\u03ce',
    'CODE-128:till-7', 'CODE-128:987654', 'CODE-128:Qq00',
    'EAN-13:5901234123457', 'QR-Code:https://example.com/receipt/2',
  ]);
  write('escpos_buffer', await escposBuffer(), [
    'logos 1 centred',
    'TEXT:Ma\u00e7\u00e3 R$ 5,00', 'TEXT:Za\u017c\u00f3\u0142\u0107',
    'QR-Code:https://example.com/receipt/3',
  ]);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
