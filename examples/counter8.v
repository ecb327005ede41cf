// An 8-bit counter that loads a value, for the bus example of the README:
// quillet-import makes it a circuit whose name map groups value[7:0] and
// count[7:0] into buses.
module counter8(input clk, input rst, input load, input en, input [7:0] value,
                output [7:0] count, output wrap);
  reg [7:0] r = 8'd0;
  always @(posedge clk)
    if (rst) r <= 8'd0;
    else if (load) r <= value;
    else if (en) r <= r + 8'd1;
  assign count = r;
  assign wrap = en && !load && r == 8'hff;
endmodule
