// A UART looped back on itself, for the speed benchmarks: a transmitter
// sends a byte when asked (start bit, eight data bits low first, stop bit,
// DIV clock cycles a bit), and a receiver reading the line samples each bit
// in its middle and shows the last byte it received.
module uart #(parameter DIV = 8) (
    input clk,
    input rst,
    input send,
    input [7:0] data,
    output line,
    output busy,
    output reg [7:0] got = 8'd0,
    output reg ready = 1'b0
);
  // Transmitter.
  reg [9:0] frame = 10'h3ff;
  reg [3:0] tx_bits = 4'd0;
  reg [7:0] tx_count = 8'd0;
  assign busy = tx_bits != 4'd0;
  assign line = frame[0];
  always @(posedge clk)
    if (rst) begin
      frame <= 10'h3ff;
      tx_bits <= 4'd0;
      tx_count <= 8'd0;
    end else if (!busy) begin
      if (send) begin
        frame <= {1'b1, data, 1'b0};
        tx_bits <= 4'd10;
        tx_count <= DIV - 1;
      end
    end else if (tx_count == 8'd0) begin
      frame <= {1'b1, frame[9:1]};
      tx_bits <= tx_bits - 4'd1;
      tx_count <= DIV - 1;
    end else begin
      tx_count <= tx_count - 8'd1;
    end

  // Receiver.
  reg [8:0] shift = 9'd0;
  reg [3:0] rx_bits = 4'd0;
  reg [7:0] rx_count = 8'd0;
  always @(posedge clk)
    if (rst) begin
      rx_bits <= 4'd0;
      rx_count <= 8'd0;
      ready <= 1'b0;
    end else if (rx_bits == 4'd0) begin
      ready <= 1'b0;
      if (!line) begin
        rx_bits <= 4'd10;
        rx_count <= DIV / 2;
      end
    end else if (rx_count == 8'd0) begin
      shift <= {line, shift[8:1]};
      rx_bits <= rx_bits - 4'd1;
      rx_count <= DIV - 1;
      if (rx_bits == 4'd1) begin
        got <= shift[8:1];
        ready <= 1'b1;
      end
    end else begin
      rx_count <= rx_count - 8'd1;
    end
endmodule
