// A synchronous first-in first-out queue of 4096 bytes: a write stores
// din at the tail when not full, a read moves the head word into dout
// when not empty; both may happen in one cycle. The memory has no reset.
module fifo4096 (
    input clk,
    input rst,
    input wr,
    input rd,
    input [7:0] din,
    output reg [7:0] dout,
    output empty,
    output full,
    output [12:0] count
);
  reg [7:0] mem[0:4095];
  reg [11:0] head = 12'd0, tail = 12'd0;
  reg [12:0] used = 13'd0;
  initial dout = 8'd0;
  assign empty = used == 13'd0;
  assign full = used == 13'd4096;
  assign count = used;
  wire do_write = wr && !full;
  wire do_read = rd && !empty;
  always @(posedge clk) begin
    if (rst) begin
      head <= 12'd0;
      tail <= 12'd0;
      used <= 13'd0;
    end else begin
      if (do_write) begin
        mem[tail] <= din;
        tail <= tail + 12'd1;
      end
      if (do_read) begin
        dout <= mem[head];
        head <= head + 12'd1;
      end
      used <= used + {12'd0, do_write} - {12'd0, do_read};
    end
  end
endmodule
