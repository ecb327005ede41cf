// Two clocks and an asynchronous reset, for the --timed example of the
// README: a counter on the fast clock, its top bit carried into the slow
// clock's domain through two registers, and a reset that acts at once.
module two_clocks(input fast, input slow, input rst_n, output reg [3:0] count = 4'd0,
                  output reg seen = 1'b0);
  reg meta = 1'b0;
  always @(posedge fast or negedge rst_n)
    if (!rst_n) count <= 4'd0;
    else count <= count + 4'd1;
  always @(posedge slow) begin
    meta <= count[3];
    seen <= meta;
  end
endmodule
