// A 4-bit counter with an enable and a synchronous reset, for the import
// recipe in the README: yosys synthesises it, quillet-import makes it a
// circuit quillet reads.
module counter4(input clk, input rst, input en, output [3:0] q, output wrap);
  reg [3:0] r = 4'd0;
  always @(posedge clk)
    if (rst) r <= 4'd0;
    else if (en) r <= r + 4'd1;
  assign q = r;
  assign wrap = en && r == 4'd15;
endmodule
